#include "store/rowedit.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>

namespace store {
namespace {

// Whole records, about 1 MiB.
constexpr qsizetype kBufferSize = 1644 * kRecordSize;

// Record n as a walk reads it begins with expected: the bytes the file holds,
// zero bytes after them.
bool beginsWith(QByteArrayView record, QByteArrayView expected)
{
    if (expected.size() > kRecordSize)
        return false;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i] != (i < record.size() ? record[i] : '\0'))
            return false;
    }
    return true;
}

// The input read record by record through one buffer, and the output it is
// copied to. The first failure is kept and stops everything after it.
class RecordCopier
{
public:
    // The buffer is only read where it was filled, so it is not zeroed first.
    RecordCopier(QIODevice& in, QIODevice& out)
        : m_in(in), m_out(out), m_buffer(std::make_unique_for_overwrite<char[]>(size_t(kBufferSize)))
    {
    }

    RewriteStatus status() const { return m_status; }
    Fault fault() const { return m_fault; }

    // Copies up to count whole records; returns how many it copied (fewer
    // where the input ended), or -1 on failure.
    qint64 copyRecords(qint64 count)
    {
        qint64 copied = 0;
        while (copied < count) {
            if (!fill(kRecordSize))
                return -1;
            const qint64 whole = std::min<qint64>((m_end - m_begin) / kRecordSize, count - copied);
            if (whole == 0)
                break; // the input ended, at most a partial record is left
            if (!write(QByteArrayView(m_buffer.get() + m_begin, whole * kRecordSize)))
                return -1;
            m_begin += whole * kRecordSize;
            copied += whole;
        }
        return copied;
    }

    // The next record: 638 bytes, fewer at the end of the input, none after
    // it. Valid until the next call. No value on failure.
    std::optional<QByteArrayView> nextRecord()
    {
        if (!fill(kRecordSize))
            return std::nullopt;
        const qsizetype size = std::min<qsizetype>(m_end - m_begin, kRecordSize);
        const QByteArrayView record(m_buffer.get() + m_begin, size);
        m_begin += size;
        return record;
    }

    // Copies everything that is left.
    bool copyRest()
    {
        for (;;) {
            if (m_end > m_begin && !write(QByteArrayView(m_buffer.get() + m_begin, m_end - m_begin)))
                return false;
            m_begin = m_end;
            if (m_ended)
                return true;
            if (!fill(1))
                return false;
        }
    }

    bool write(QByteArrayView bytes)
    {
        if (writeAll(m_out, bytes, &m_fault))
            return true;
        m_status = RewriteStatus::WriteFailed;
        return false;
    }

private:
    // Makes at least want bytes readable from m_begin, or all the input has left.
    bool fill(qsizetype want)
    {
        if (m_end - m_begin >= want || m_ended)
            return true;
        std::copy(m_buffer.get() + m_begin, m_buffer.get() + m_end, m_buffer.get());
        m_end -= m_begin;
        m_begin = 0;
        while (m_end < want && !m_ended) {
            errno = 0;
            const qint64 got = m_in.read(m_buffer.get() + m_end, kBufferSize - m_end);
            if (got < 0) {
                m_status = RewriteStatus::ReadFailed;
                m_fault = Fault::lastSystemError();
                return false;
            }
            m_ended = got == 0;
            m_end += got;
        }
        return true;
    }

    QIODevice& m_in;
    QIODevice& m_out;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    bool m_ended = false;
    RewriteStatus m_status = RewriteStatus::Done;
    Fault m_fault;
};

RewriteStatus copyInsertAfter(RecordCopier& copier, const RowEdit& edit)
{
    if (edit.n == 0) {
        if (!edit.expected.isEmpty())
            return RewriteStatus::Changed;
        return copier.write(edit.form) && copier.copyRest() ? RewriteStatus::Done : copier.status();
    }
    const qint64 copied = copier.copyRecords(edit.n - 1);
    if (copied < 0)
        return copier.status();
    const std::optional<QByteArrayView> record = copier.nextRecord();
    if (!record)
        return copier.status();
    // Where the input ended before record n, record n reads as zero bytes.
    if (!beginsWith(copied == edit.n - 1 ? *record : QByteArrayView(), edit.expected))
        return RewriteStatus::Changed;
    bool ok;
    if (record->size() == kRecordSize)
        ok = copier.write(*record) && copier.write(edit.form) && copier.copyRest();
    else // after the last whole record, in front of the bytes that follow it
        ok = copier.write(edit.form) && copier.write(*record);
    return ok ? RewriteStatus::Done : copier.status();
}

RewriteStatus copyRemoveOrReplace(RecordCopier& copier, const RowEdit& edit)
{
    if (edit.n == 0)
        return RewriteStatus::Changed;
    const qint64 copied = copier.copyRecords(edit.n - 1);
    if (copied < 0)
        return copier.status();
    if (copied < edit.n - 1)
        return RewriteStatus::Changed;
    const std::optional<QByteArrayView> record = copier.nextRecord();
    if (!record)
        return copier.status();
    if (record->isEmpty() || !beginsWith(*record, edit.expected))
        return RewriteStatus::Changed;
    if (edit.kind == RowEdit::Kind::Replace && !copier.write(edit.form))
        return copier.status();
    return copier.copyRest() ? RewriteStatus::Done : copier.status();
}

void setFault(Fault* fault, Fault why)
{
    if (fault)
        *fault = why;
}

} // namespace

RewriteStatus copyWithEdit(QIODevice& in, QIODevice& out, const RowEdit& edit, Fault* fault)
{
    if (edit.kind != RowEdit::Kind::Remove && edit.form.size() != kRecordSize) {
        setFault(fault, {Fault::Kind::BadRecordSize, 0});
        return RewriteStatus::WriteFailed;
    }
    if (edit.n < 0)
        return RewriteStatus::Changed;
    try {
        RecordCopier copier(in, out);
        const RewriteStatus status =
            edit.kind == RowEdit::Kind::InsertAfter ? copyInsertAfter(copier, edit) : copyRemoveOrReplace(copier, edit);
        if (status == RewriteStatus::ReadFailed || status == RewriteStatus::WriteFailed)
            setFault(fault, copier.fault());
        return status;
    } catch (const std::bad_alloc&) {
        return RewriteStatus::OutOfMemory;
    }
}

RewriteResult rewriteResultOf(const ReplacementFile& replacement, Fault fault)
{
    RewriteResult result{RewriteStatus::WriteFailed, fault, {}};
    switch (replacement.status()) {
    case ReplacementFile::Status::Done:
        result = {RewriteStatus::Done, {}, {}};
        break;
    case ReplacementFile::Status::Open: // the new content was never finished
    case ReplacementFile::Status::Failed:
        break;
    case ReplacementFile::Status::DanglingLink:
        result = {RewriteStatus::DanglingLink, {}, {}};
        break;
    case ReplacementFile::Status::LinkOutsideFolder:
        result = {RewriteStatus::LinkOutsideFolder, {}, {}};
        break;
    case ReplacementFile::Status::SourceChanged:
        result = {RewriteStatus::Changed, {}, {}};
        break;
    case ReplacementFile::Status::ChangedWhileSaving:
        result = {RewriteStatus::ChangedWhileSaving, {}, {}};
        break;
    case ReplacementFile::Status::NotSynced:
        result = {RewriteStatus::NotSynced, fault, {}};
        break;
    }
    if (replacement.replaced())
        result.notKept = replacement.versionNotKept();
    return result;
}

RewriteResult rewriteRowFile(const QString& path, const RowEdit& edit, std::unique_ptr<VersionKeeper> keeper)
{
    try {
        RewriteResult result;
        QFile file;
        QBuffer nothing; // a missing row file reads as empty
        QIODevice* in = &file;
        const QByteArray name = QFile::encodeName(path);
        if (!openRegularFile(file, name, QIODevice::ReadOnly | QIODevice::Unbuffered, false, &result.fault)) {
            struct stat st;
            const bool missing = (::lstat(name.constData(), &st) != 0 && errno == ENOENT) || isDanglingLink(name);
            if (!missing)
                return {RewriteStatus::ReadFailed, result.fault, {}};
            result.fault = {};
            nothing.open(QIODevice::ReadOnly);
            in = &nothing;
        }

        ReplacementFile replacement(path, std::move(keeper));
        replacement.readFrom(file.isOpen() ? file.handle() : -1);
        if (!replacement.open(&result.fault))
            return rewriteResultOf(replacement, result.fault);
        result.status = copyWithEdit(*in, replacement.device(), edit, &result.fault);
        if (!result.ok())
            return result; // the temporary file goes with replacement
        // The source stays open through the rename, to be checked before and after it.
        replacement.commit(&result.fault);
        return rewriteResultOf(replacement, result.fault);
    } catch (const std::bad_alloc&) {
        return {RewriteStatus::OutOfMemory, {}, {}};
    }
}

} // namespace store
