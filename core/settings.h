#pragma once

#include "store/fault.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace core {

// settei.txt: the window's back colour, 0x00BBGGRR, as a decimal line.
extern const QString kSettingsFile;

// The colour the first item of content gives: 0 when there is no first item
// (empty content, an empty first item), the number for a whole number from 0
// to 16777215, and no value for anything else (letters, a fraction, a
// negative or too large number), which leaves the colour as it was. The
// first item runs up to the first comma, CR or LF; spaces around it do not count.
std::optional<qint32> parseBackColour(QByteArrayView content);

// settei.txt as start-up finds it, kept to decide at exit whether it needs
// writing. A file that cannot be read (missing, unreadable, or not a regular
// file, which is never waited on) reads as empty, giving the colour 0, with
// the reason in fault.
struct SettingsFile
{
    enum class State {
        Missing,
        Read,
        // There, but not a regular file, not readable, or failing to read.
        Unreadable,
    };
    State state = State::Missing;
    // As parseBackColour reads the file.
    std::optional<qint32> colour;
    store::Fault fault;
};
SettingsFile readSettingsFile(const QString& path);

// Whether colour must be written over what start-up found: always where
// there was no file, never over one that could not be read (the user's colour
// is still in it), and otherwise only when the file gives another colour, so
// that an unchanged file keeps its bytes.
bool colourNeedsWriting(const SettingsFile& found, qint32 colour);

// Writes the colour as a decimal integer and CR LF, replacing the file at
// once: on failure it keeps its old content. Returns false on failure, with
// the reason in *fault when given.
bool writeBackColour(const QString& path, qint32 colour, store::Fault* fault = nullptr);

} // namespace core
