#pragma once

#include <QDir>
#include <QString>

#include <array>

namespace store {

// The ten row files, in the order every visit of all of them follows.
constexpr int kRowFileCount = 10;

constexpr std::array<const char16_t*, kRowFileCount> kRowFiles{{
    u"あ行.txt",
    u"か.txt",
    u"きこ.txt",
    u"さし.txt",
    u"すそ.txt",
    u"たち.txt",
    u"つの.txt",
    u"は行.txt",
    u"まよ.txt",
    u"ら行.txt",
}};

// The settings file, beside the row files.
constexpr const char16_t* kSettingsFileName = u"settei.txt";

// The program's hidden files in a data folder: the lock, the folder of kept
// versions, and the note an import leaves while it puts its row files in place.
constexpr const char16_t* kLockFileName = u".velunka.lock";
constexpr const char16_t* kHistoryFolderName = u".velunka-history";
constexpr const char16_t* kImportNoteName = u".velunka-import";
// What a copy of a row file is called in the history folder until every byte
// of it is on disk. Such a name still there is what a killed save left.
constexpr const char16_t* kHistoryCopyPrefix = u".copy-";

inline QString rowFileName(int index)
{
    return QString::fromUtf16(kRowFiles[static_cast<size_t>(index)]);
}

// Which of the ten row files name is, or -1.
inline int rowFileIndex(const QString& name)
{
    for (int i = 0; i < kRowFileCount; ++i) {
        if (rowFileName(i) == name)
            return i;
    }
    return -1;
}

// The file names are the Japanese names in UTF-8, in the working directory.
inline QString rowFilePath(const QDir& dir, const QString& fileName)
{
    return dir.filePath(fileName);
}

} // namespace store
