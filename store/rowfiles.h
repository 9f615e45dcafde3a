#pragma once

#include <QDir>
#include <QString>

#include <array>

namespace store {

// The ten row files, in the order every visit of all of them follows, each
// with the row button that makes it current and that button's caption.
struct RowFileInfo
{
    const char16_t* fileName;
    const char* button;
    const char16_t* caption;
};

constexpr int kRowFileCount = 10;

constexpr std::array<RowFileInfo, kRowFileCount> kRowFiles{{
    {u"あ行.txt", "Command2", u"あお"},
    {u"か.txt", "Command3", u"か"},
    {u"きこ.txt", "Command4", u"きこ"},
    {u"さし.txt", "Command5", u"さし"},
    {u"すそ.txt", "Command6", u"すそ"},
    {u"たち.txt", "Command7", u"たち"},
    {u"つの.txt", "Command8", u"つの"},
    {u"は行.txt", "Command9", u"はほ"},
    {u"まよ.txt", "Command10", u"まよ"},
    {u"ら行.txt", "Command11", u"らわ"},
}};

inline QString rowFileName(int index)
{
    return QString::fromUtf16(kRowFiles[static_cast<size_t>(index)].fileName);
}

// The file names are the Japanese names in UTF-8, in the working directory.
inline QString rowFilePath(const QDir& dir, const QString& fileName)
{
    return dir.filePath(fileName);
}

} // namespace store
