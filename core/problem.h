#pragma once

#include "edit/cardcheck.h"
#include "search/searchmodes.h"
#include "store/exchange.h"
#include "store/fault.h"
#include "store/history.h"
#include "store/importnote.h"
#include "store/legacynames.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace core {

// The program's name: the window's title and the title of its own messages.
extern const QString kProgramTitle;

// Why something the user asked for did not go as asked, or went with a doubt,
// or, from a command, what it did. Every message the window shows about its
// files and searches, and every one a command prints, is a Problem, worded
// here and nowhere else.
struct Problem
{
    // What the user was doing: a problem is told in its terms.
    enum class Work { Window, Export, Html, Import, History, Undo, Sort, Check, Start };
    enum class Kind {
        CardRefused,        // a text too long, or a character CP932 cannot hold
        EmptyName,          // 上書 or 登録 of a card without a name
        Unreadable,         // the row file could not be read
        Unsaveable,         // the row file could not be written; it keeps its old bytes
        Changed,            // the row file no longer holds what the user was shown
        ListOutdated,       // a list entry's record no longer holds the entry's name
        ResultOutdated,     // a search result's record no longer holds the name found
        OutOfMemory,        // too little memory to do the work; nothing was written
        NotSynced,          // written, but the folder could not be synced after it
        ChangedWhileSaving, // written, but another program wrote to the old file at that moment;
                            // fault: why that file is not in the history, when it is not
        NotKept,            // written, but the old content could not be kept in the history (fault)
        DanglingLink,       // the row file is a link to nothing; nothing was written or made
        LinkOutsideFolder,  // the row file is a link to a file outside the data folder; never written
        SearchLeftOut,      // row files a search could not read and left out (leftOut)
        NothingFound,       // a search found no one (mode)
        ReadingRefused,     // a reading whose first character selects no row file
        SearchOutOfMemory,  // too little memory to search
        // Start-up, before there is a window; fileName holds the folder's path.
        FolderHeld,       // another copy of the program has the folder open
        HeldAtCommand,    // the same, met by a command that writes the folder: it is run again later
        LockNotAFile,     // something other than a regular file stands at the lock file's name (its path)
        LockFailed,       // the lock file (its path) could not be made (fault)
        FolderNotMade,    // the per-user data folder could not be made
        NotAFolder,       // the path given is a file
        NoFolder,         // the path given does not exist
        SampleNotSeeded,  // the sample could not be put into a new folder (leftOut: the file and why)
        FolderReadOnly,   // the folder cannot be written (fault): it is open for reading only
        ColourNotSaved,   // the back colour could not be written to settei.txt (fileName, fault)
        LegacyNames,      // what giving old row file names their proper ones did (legacy)
        ImportUnfinished, // an import stopped part way in the folder (unfinished)
        // The commands; fileName is the folder unless said otherwise.
        BothNames,            // row files there under both names (names): which to export is unclear
        OutputFailed,         // what the command prints could not be written (fault); html: to fileName if any
        OutputUnopenable,     // the file to write (fileName) could not be made (fault)
        OutputIsOwnFile,      // the file to write (fileName) is one of the data folder's own
        TableUnreadable,      // the table (fileName) could not be opened (fault)
        TableReadFailed,      // the table could not be read to its end (fault)
        TableLine,            // a line of the table is wrong (tableError)
        TableErrors,          // the table has number errors, all told
        TableMoreErrors,      // number lines more have errors than were told
        RowFilesInTheWay,     // import may not replace these (inTheWay)
        ImportNotStarted,     // the new row file (fileName) could not be begun (fault)
        ImportNoteNotWritten, // the import's note could not be written (fault)
        ImportStopped,        // a rename failed (fileName, fault): names hold the table, others their old bytes
        ImportDone,           // the ten row files hold the table's number persons
        NoChanges,            // the history lists no change
        HistoryUnreadable,    // the history (fileName) could not be read (fault); number changes were listed
        UndoDone,             // change number (change) taken back
        NoSuchChange,         // no change has that number
        RecordChanged,        // the change's record was changed since, or is gone
        AlreadyThere,         // the person a change removed is in the row file again
        AlreadyUndone,        // change number was taken back by change undoneBy
        FileChanged,          // a change of many records: the row file changed since
        OldNames,             // row files still under their old names (names): sort does nothing
        SortDone,             // names sorted of number row files asked for
        InOrder,              // the row files asked for (names; none: all) were in order
        NoFindings,           // check found nothing
        StandardOutput,       // standard output cannot be written
        WindowPartMissing,    // the window's part of the program could not be loaded (fileName: why)
    };
    // How a message box shows it.
    enum class Severity { Information, Warning, Critical };
    // Why a row file stands in the way of an import.
    enum class InTheWay { OldName, NotAFile, HoldsPersons };
    // Row files left with one doubt, and why.
    struct Files
    {
        QStringList names;
        store::Fault fault;
    };

    Kind kind;
    QString fileName;
    store::Fault fault;
    Work work = Work::Window;
    edit::CardProblem card{};                           // CardRefused
    search::SearchMode mode = search::SearchMode::Name; // NothingFound
    struct LeftOut
    {
        QString fileName;
        store::Fault fault;
    };
    QList<LeftOut> leftOut{};             // SearchLeftOut
    store::LegacyNameReport legacy{};     // LegacyNames
    store::UnfinishedImport unfinished{}; // ImportUnfinished
    QStringList names{};                  // row files the kind tells of
    QStringList others{};                 // ImportStopped: the row files that kept their old bytes
    qint64 number = 0;                    // a count, or a change's number
    qint64 undoneBy = 0;                  // AlreadyUndone
    store::ExchangeError tableError{};    // TableLine
    QList<std::pair<QString, InTheWay>> inTheWay{};
    store::Change change{}; // the change an undo concerns
    // What an import or a sort that went ahead left in doubt.
    Files unsynced{};
    Files changedWhileSaving{};
    Files notKept{};

    QString title() const;
    QString text() const;
    Severity severity() const;
    // Whether the change was made all the same (NotSynced, ChangedWhileSaving, NotKept):
    // the program goes on as after a save, and tells the user.
    bool saved() const { return kind == Kind::NotSynced || kind == Kind::ChangedWhileSaving || kind == Kind::NotKept; }
};

// What a rewrite of a row file came to, as the user doing work is told it;
// nothing when it simply succeeded.
std::optional<Problem> problemOf(const store::RewriteResult& result, const QString& fileName,
                                 Problem::Work work = Problem::Work::Window);

// A file or folder as messages and the window name it: its absolute path,
// with the home folder as ~.
QString displayPath(const QString& path);

// What is wrong with a line of an exchange table: "12 行目（名前）: ...".
QString exchangeErrorText(const store::ExchangeError& error);

// Why the system or the program refused a file, in Japanese, without the
// closing punctuation: "ディスクに空きがありません".
QString reasonText(const store::Fault& fault);

// Whether the system refused to make or write a file only because nobody may
// write there (a read-only medium or mount, no permission) or there is no room.
bool isUnwritable(const store::Fault& fault);

// A byte that was no character when a record was read (an escape of
// text/cp932.h), in words: "読み取れないバイト 81".
QString unreadableByteText(char32_t escape);

// An import that stopped part way: which row files hold the table, which
// their old bytes, and how to go back or finish.
QString unfinishedImportText(const store::UnfinishedImport& unfinished);
// How to go back from an import that stopped part way, or finish it.
QString unfinishedImportAdvice();

} // namespace core
