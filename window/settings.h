#pragma once

#include <QString>

#include <optional>

namespace window {

// settei.txt: the window's back colour, 0x00BBGGRR, as a decimal line.
extern const QString kSettingsFile;

// The colour the first item of the file gives: 0 when nothing could be read
// (no file, empty, an empty first item), the number for a whole number from
// 0 to 16777215, and no value for anything else (letters, a fraction, a
// negative or too large number), which leaves the colour as it was.
std::optional<qint32> readBackColour(const QString& path);

// Writes the colour as a decimal integer and CR LF. Returns false on failure.
bool writeBackColour(const QString& path, qint32 colour);

} // namespace window
