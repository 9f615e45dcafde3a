#include "store/rowfile.h"

#include "store/personrecord.h"

#include <QSaveFile>

namespace store {

RowFile::RowFile(const QString& path) : m_file(path) {}

bool RowFile::open(Mode mode)
{
    m_error.clear();
    m_atEnd = false;
    m_next = 1;
    if (!m_file.exists()) {
        // Create it empty, then open it as asked; a read-only directory fails here.
        if (!m_file.open(QIODevice::WriteOnly)) {
            m_error = m_file.errorString();
            return false;
        }
        m_file.close();
    }
    const QIODevice::OpenMode flags = mode == Mode::ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (!m_file.open(flags)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void RowFile::close()
{
    m_file.close();
}

QByteArray RowFile::readRecord(RecordNumber n)
{
    Q_ASSERT(n >= 1);
    QByteArray record(kRecordSize, '\0');
    qint64 got = 0;
    if (m_file.isOpen() && (n == m_next || m_file.seek((n - 1) * kRecordSize))) {
        while (got < kRecordSize) {
            const qint64 r = m_file.read(record.data() + got, kRecordSize - got);
            if (r < 0) {
                m_error = m_file.errorString();
                break;
            }
            if (r == 0)
                break;
            got += r;
        }
    }
    m_next = got == kRecordSize ? n + 1 : -1;
    m_atEnd = got < kRecordSize;
    return record;
}

bool RowFile::writeRecord(RecordNumber n, QByteArrayView form)
{
    Q_ASSERT(n >= 1 && form.size() == kRecordSize);
    m_next = -1;
    if (!m_file.isOpen() || !m_file.isWritable()) {
        m_error = m_file.isOpen() ? QStringLiteral("書き込み用に開かれていません") : m_file.errorString();
        return false;
    }
    // Only a record the file holds (in whole or in part) is overwritten: a
    // write past the end would fill the gap before it with zero records.
    if (m_file.size() <= (n - 1) * kRecordSize) {
        m_error = QStringLiteral("%1 件目の記録がファイルにありません").arg(n);
        return false;
    }
    if (!m_file.seek((n - 1) * kRecordSize) || m_file.write(form.data(), form.size()) != form.size() ||
        !m_file.flush()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

std::optional<RowFileContents> readRowFile(const QString& path, QString* error)
{
    RowFile file(path);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly)) {
        if (error)
            *error = raw.errorString();
        return std::nullopt;
    }
    const QByteArray all = raw.readAll();
    if (raw.error() != QFileDevice::NoError) {
        if (error)
            *error = raw.errorString();
        return std::nullopt;
    }
    RowFileContents contents;
    const qsizetype whole = all.size() / kRecordSize;
    contents.records.reserve(whole);
    for (qsizetype i = 0; i < whole; ++i)
        contents.records.append(all.sliced(i * kRecordSize, kRecordSize));
    contents.tail = all.sliced(whole * kRecordSize);
    return contents;
}

bool replaceRowFile(const QString& path, QByteArrayView content, QString* error)
{
    QSaveFile file(path);
    auto fail = [&] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // QSaveFile::commit() can report success on a full disk after a buffered
    // write failed, leaving an empty file: check the flush before committing.
    if (file.write(content.data(), content.size()) != content.size() || !file.flush() ||
        file.error() != QFileDevice::NoError)
        return fail();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace store
