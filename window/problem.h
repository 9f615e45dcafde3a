#pragma once

#include "edit/cardcheck.h"
#include "search/searchmodes.h"
#include "store/exchange.h"
#include "store/fault.h"

#include <QList>
#include <QString>

namespace window {

// The program's name: the window's title and the title of its own messages.
extern const QString kProgramTitle;

// Why something the user asked for did not go as asked, or went with a doubt.
// Every message the program shows about its files and searches is a Problem,
// worded here and nowhere else.
struct Problem
{
    enum class Kind {
        CardRefused,        // a text too long, or a character CP932 cannot hold
        EmptyName,          // 上書 of a card without a name
        Unreadable,         // the row file could not be read
        Unsaveable,         // the row file could not be written; it keeps its old bytes
        Changed,            // the row file no longer holds what the user was shown
        ListOutdated,       // a list entry's record no longer holds the entry's name
        ResultOutdated,     // a search result's record no longer holds the name found
        OutOfMemory,        // too little memory to do the work; nothing was written
        NotSynced,          // written, but the folder could not be synced after it
        ChangedWhileSaving, // written, but another program wrote to the file at that moment
        NotKept,            // written, but the old content could not be kept in the history (fault)
        DanglingLink,       // the row file is a link to nothing; nothing was written or made
        LinkOutsideFolder,  // the row file is a link to a file outside the data folder; never written
        SearchLeftOut,      // row files a search could not read and left out (leftOut)
        NothingFound,       // a search found no one (mode)
        ReadingRefused,     // a reading whose first character selects no row file
        SearchOutOfMemory,  // too little memory to search
    };
    // How a message box shows it.
    enum class Severity { Information, Warning, Critical };

    Kind kind;
    QString fileName;
    store::Fault fault;
    edit::CardProblem card{};                           // CardRefused
    search::SearchMode mode = search::SearchMode::Name; // NothingFound
    struct LeftOut
    {
        QString fileName;
        store::Fault fault;
    };
    QList<LeftOut> leftOut{}; // SearchLeftOut

    QString title() const;
    QString text() const;
    Severity severity() const;
    // Whether the change was made all the same (NotSynced, ChangedWhileSaving, NotKept):
    // the program goes on as after a save, and tells the user.
    bool saved() const { return kind == Kind::NotSynced || kind == Kind::ChangedWhileSaving || kind == Kind::NotKept; }
};

// A file or folder as messages and the window name it: its absolute path,
// with the home folder as ~.
QString displayPath(const QString& path);

// What is wrong with a line of an exchange table: "12 行目（名前）: ...".
QString exchangeErrorText(const store::ExchangeError& error);

// Why the system or the program refused a file, in Japanese, without the
// closing punctuation: "ディスクに空きがありません".
QString reasonText(const store::Fault& fault);

} // namespace window
