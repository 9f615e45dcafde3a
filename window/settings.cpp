#include "window/settings.h"

#include <QFile>

namespace window {

const QString kSettingsFile = QStringLiteral("settei.txt");

std::optional<qint32> readBackColour(const QString& path)
{
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.read(4096);

    // The first item: up to the first comma, CR or LF; leading spaces skipped.
    qsizetype end = 0;
    while (end < content.size() && content[end] != ',' && content[end] != '\r' && content[end] != '\n')
        ++end;
    const QByteArray item = content.first(end).trimmed();
    if (item.isEmpty())
        return 0;

    bool ok = false;
    const qlonglong value = item.toLongLong(&ok, 10);
    if (!ok || value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return qint32(value);
}

bool writeBackColour(const QString& path, qint32 colour)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray line = QByteArray::number(colour) + "\r\n";
    return file.write(line) == line.size() && file.flush();
}

} // namespace window
