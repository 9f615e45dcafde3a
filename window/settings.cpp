/*
 * Reads and writes the back-colour settings file. Only its first item counts: the bytes before the
 * first comma or line end, trimmed and parsed as a decimal whole number. Writing goes through the
 * row-file replacement routine.
 */
#include "window/settings.h"

#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "store/safefile.h"

#include <QFile>

namespace window {

const QString kSettingsFile = QString::fromUtf16(store::kSettingsFileName);

std::optional<qint32> parseBackColour(QByteArrayView content)
{
    qsizetype end = 0;
    // For example, " 8421504 ,x" gives 8421504, an empty item gives 0, and "-1" or "1.5" gives no
    // value.
    while (end < content.size() && content[end] != ',' && content[end] != '\r' && content[end] != '\n')
        ++end;
    const QByteArrayView item = content.first(end).trimmed();
    if (item.isEmpty())
        return 0;

    bool ok = false;
    const qlonglong value = item.toLongLong(&ok, 10);
    if (!ok || value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return qint32(value);
}

std::optional<qint32> readBackColour(const QString& path, QString* error)
{
    // The line is short; a file grown large by accident is not read whole.
    QFile file;
    QByteArray content;
    // A file that cannot be opened leaves content empty, so parsing yields 0.
    if (store::openRegularFile(file, path, QIODevice::ReadOnly, false, error))
        content = file.read(4096);
    return parseBackColour(content);
}

bool writeBackColour(const QString& path, qint32 colour, QString* error)
{
    return store::replaceRowFile(path, QByteArray::number(colour) + "\r\n", error);
}

} // namespace window
