/*
 * Reads the back colour from the settings file at start-up and decides at exit whether to write it
 * again. readSettingsFile opens only a regular file, reads at most 4096 bytes, and records the
 * state as Missing, Read or Unreadable, along with the fault. parseBackColour takes the first item
 * of whatever was read. colourNeedsWriting compares that result with the colour to keep, and
 * writeBackColour replaces the whole file through the row-file replacement.
 */
#include "core/settings.h"

#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "store/safefile.h"

#include <QFile>
#include <QFileInfo>

namespace core {

const QString kSettingsFile = QString::fromUtf16(store::kSettingsFileName);

std::optional<qint32> parseBackColour(QByteArrayView content)
{
    qsizetype end = 0;
    // The item ends at the first comma, CR or LF; for example, " 255 ,0\r\n" gives "255" after
    // trimming.
    while (end < content.size() && content[end] != ',' && content[end] != '\r' && content[end] != '\n')
        ++end;
    const QByteArrayView item = content.first(end).trimmed();
    if (item.isEmpty())
        return 0;

    bool ok = false;
    const qlonglong value = item.toLongLong(&ok, 10);
    // Only base 10 is read, so "0x10", "-1" and 16777216 all give no value.
    if (!ok || value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return qint32(value);
}

SettingsFile readSettingsFile(const QString& path)
{
    SettingsFile found;
    QFile file;
    QByteArray content;
    if (!store::openRegularFile(file, path, QIODevice::ReadOnly, false, &found.fault)) {
        // A dangling symlink counts as no file; the write at the end refuses it and says why.
        found.state = QFileInfo::exists(path) ? SettingsFile::State::Unreadable : SettingsFile::State::Missing;
    } else {
        // The line is short; a file grown large by accident is not read whole.
        errno = 0;
        content = file.read(4096);
        found.state = SettingsFile::State::Read;
        // On a read error, whatever was read is dropped, so an unreadable file parses as empty and
        // gives the colour 0.
        if (file.error() != QFileDevice::NoError) {
            found.state = SettingsFile::State::Unreadable;
            found.fault = store::Fault::lastSystemError();
            content.clear();
        }
    }
    found.colour = parseBackColour(content);
    return found;
}

bool colourNeedsWriting(const SettingsFile& found, qint32 colour)
{
    switch (found.state) {
    case SettingsFile::State::Missing:
        return true;
    case SettingsFile::State::Unreadable:
        return false;
    case SettingsFile::State::Read:
        break;
    }
    // A file that gave no value never equals colour, so it is rewritten.
    return found.colour != colour;
}

bool writeBackColour(const QString& path, qint32 colour, store::Fault* fault)
{
    return store::replaceRowFile(path, QByteArray::number(colour) + "\r\n", fault);
}

} // namespace core
