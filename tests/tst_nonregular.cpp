// Every file the program opens, with something at its name other than a
// regular file it may read and write: a FIFO, a folder, a device, a socket,
// a link to a device, to nothing or out of the data folder, a file it may
// not read. The program never waits on it and never writes through it; each
// row says what it makes of it (refused, or read as a link out of the folder
// is) and what it tells the user.

#include "cli/commandline.h"
#include "cli/commands.h"
#include "core/cardfile.h"
#include "core/datafolder.h"
#include "core/settings.h"
#include "faults/journal.h"
#include "faults/watchdog.h"
#include "store/folderlock.h"
#include "store/history.h"
#include "store/importnote.h"
#include "store/rowedit.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "support/files.h"
#include "support/notafile.h"
#include "support/records.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Who opens which file: one row of the table for each kind of thing at its name.
enum class Use {
    RowFileRead,
    RowFileListed,
    RowFileWritten,
    RowFileSorted,
    RowFileExported,
    RowFileChecked,
    RowFileInHistory,
    RowFileUndone,
    RowFileImportedOver,
    SettingsRead,
    SettingsWritten,
    LockTaken,
    LockAtStart,
    LockAtImport,
    NoteRead,
    NoteWritten,
    VersionInHistory,
    VersionUndone,
    TableImported,
};

const char* useName(Use use)
{
    switch (use) {
    case Use::RowFileRead:
        return "row file read (RowFile)";
    case Use::RowFileListed:
        return "row file listed (CardFile)";
    case Use::RowFileWritten:
        return "row file written (rewriteWithHistory, replaceRowFile)";
    case Use::RowFileSorted:
        return "row file sorted (runSort)";
    case Use::RowFileExported:
        return "row file exported (runExport)";
    case Use::RowFileChecked:
        return "row file checked (runCheck)";
    case Use::RowFileInHistory:
        return "row file in the history (runHistory)";
    case Use::RowFileUndone:
        return "row file undone (runUndo)";
    case Use::RowFileImportedOver:
        return "row file imported over (runImport)";
    case Use::SettingsRead:
        return "settei.txt read (readSettingsFile)";
    case Use::SettingsWritten:
        return "settei.txt written (writeBackColour)";
    case Use::LockTaken:
        return "lock file (FolderLock)";
    case Use::LockAtStart:
        return "lock file at start (openDataFolder)";
    case Use::LockAtImport:
        return "lock file at import (runImport)";
    case Use::NoteRead:
        return "import note read (readImportNote)";
    case Use::NoteWritten:
        return "import note written (writeImportNote)";
    case Use::VersionInHistory:
        return "history version in the history (runHistory)";
    case Use::VersionUndone:
        return "history version undone (runUndo)";
    case Use::TableImported:
        return "table imported (runImport)";
    }
    return "?";
}

QByteArray sample(const QString& name)
{
    return readBytes(QStringLiteral(SAMPLE_DIR "/") + name);
}

// The records of a row file in the other order: what a sort would write.
QByteArray reversedRecords(const QByteArray& bytes)
{
    QByteArray reversed;
    for (qsizetype at = bytes.size() - store::kRecordSize; at >= 0; at -= store::kRecordSize)
        reversed += bytes.sliced(at, store::kRecordSize);
    return reversed;
}

// What the program told, as the window shows it or a command prints it.
class Told final : public core::Messages
{
public:
    void tell(const core::Problem& problem) override { problems.append(problem); }
    QList<core::Problem> problems;
};

QString faultText(const store::Fault& fault)
{
    using Kind = store::Fault::Kind;
    QString text;
    switch (fault.kind) {
    case Kind::None:
        return QStringLiteral("no fault");
    case Kind::System:
        return QString::fromLatin1(strerrorname_np(fault.error));
    case Kind::NotRegularFile:
        text = QStringLiteral("NotRegularFile");
        break;
    case Kind::DanglingLink:
        text = QStringLiteral("DanglingLink");
        break;
    case Kind::LinkOutsideFolder:
        text = QStringLiteral("LinkOutsideFolder");
        break;
    case Kind::BadRecordSize:
        text = QStringLiteral("BadRecordSize");
        break;
    case Kind::NotAFolder:
        text = QStringLiteral("NotAFolder");
        break;
    case Kind::LinkToOwnFile:
        text = QStringLiteral("LinkToOwnFile");
        break;
    }
    // The program's own kinds carry no errno.
    return fault.error == 0 ? text : text + QStringLiteral(" with errno %1").arg(fault.error);
}

QString rewriteText(const store::RewriteResult& result)
{
    return QString::fromLatin1(faults::statusName(result.status)) + u' ' + faultText(result.fault);
}

QString replacementText(store::ReplacementFile::Status status)
{
    using Status = store::ReplacementFile::Status;
    switch (status) {
    case Status::Open:
        return QStringLiteral("Open");
    case Status::Done:
        return QStringLiteral("Done");
    case Status::Failed:
        return QStringLiteral("Failed");
    case Status::DanglingLink:
        return QStringLiteral("DanglingLink");
    case Status::LinkOutsideFolder:
        return QStringLiteral("LinkOutsideFolder");
    case Status::SourceChanged:
        return QStringLiteral("SourceChanged");
    case Status::ChangedWhileSaving:
        return QStringLiteral("ChangedWhileSaving");
    case Status::NotSynced:
        return QStringLiteral("NotSynced");
    }
    return QStringLiteral("?");
}

QString lockText(const store::FolderLock& lock)
{
    switch (lock.outcome()) {
    case store::FolderLock::Outcome::Locked:
        return QStringLiteral("Locked");
    case store::FolderLock::Outcome::Held:
        return QStringLiteral("Held");
    case store::FolderLock::Outcome::NotARegularFile:
        return QStringLiteral("NotARegularFile");
    case store::FolderLock::Outcome::Failed:
        return QStringLiteral("Failed ") + faultText(store::Fault::system(lock.error()));
    }
    return QStringLiteral("?");
}

QString settingsText(const core::SettingsFile& found)
{
    using State = core::SettingsFile::State;
    const QString state = found.state == State::Read      ? QStringLiteral("Read")
                          : found.state == State::Missing ? QStringLiteral("Missing")
                                                          : QStringLiteral("Unreadable");
    // Whether the end writes another colour over what start-up found.
    return QStringLiteral("%1 %2, colour %3, end writes: %4")
        .arg(state, faultText(found.fault))
        .arg(found.colour.value_or(-1))
        .arg(core::colourNeedsWriting(found, 4210752) ? u"yes" : u"no");
}

QString severityText(core::Problem::Severity severity)
{
    switch (severity) {
    case core::Problem::Severity::Information:
        return QStringLiteral("Information");
    case core::Problem::Severity::Warning:
        return QStringLiteral("Warning");
    case core::Problem::Severity::Critical:
        return QStringLiteral("Critical");
    }
    return QStringLiteral("?");
}

QString exitText(int code)
{
    return QStringLiteral("exit %1").arg(code);
}

// Every name under root, with what it is: for a regular file its bytes,
// size, bits and time of change, for a link what it says. Anything written,
// made, replaced or removed there shows. A regular lock file is left out
// unless it is the file looked at: a command takes the lock as it starts.
QStringList snapshot(const QString& root, const QString& lookedAt)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0) {
            entries.append(path + QStringLiteral(" gone while looked at"));
            continue;
        }
        if (S_ISREG(st.st_mode) && QFileInfo(path).fileName() == core::kLockFileName && path != lookedAt)
            continue;
        QString entry = QDir(root).relativeFilePath(path) +
                        QStringLiteral(" type %1 inode %2").arg(st.st_mode & S_IFMT, 0, 8).arg(st.st_ino);
        if (S_ISREG(st.st_mode)) {
            entry += QStringLiteral(" bits %1 size %2 changed %3.%4 bytes %5")
                         .arg(st.st_mode & 07777, 0, 8)
                         .arg(st.st_size)
                         .arg(st.st_mtim.tv_sec)
                         .arg(st.st_mtim.tv_nsec)
                         .arg(QString::fromLatin1(
                             QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha256).toHex()));
        } else if (S_ISLNK(st.st_mode)) {
            entry += QStringLiteral(" to ") + QFileInfo(path).symLinkTarget();
        }
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

// A writer that opens the FIFO at path and closes it without a byte, as a
// program that has nothing to say: the reader then reads an empty table.
// Opened without waiting, again and again, so that it can be stopped.
class EmptyWriter
{
public:
    explicit EmptyWriter(const QString& path)
        : m_thread([this, native = QFile::encodeName(path)] {
              while (!m_stop) {
                  const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      ::close(fd);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~EmptyWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    EmptyWriter(const EmptyWriter&) = delete;
    EmptyWriter& operator=(const EmptyWriter&) = delete;

private:
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

class TestNonRegular : public QObject
{
    Q_OBJECT

private slots:
    void neitherWaitedOnNorWrittenThrough_data();
    void neitherWaitedOnNorWrittenThrough();

private:
    void setUpFolder();
    QString pathFor(Use use) const;
    QByteArray contentFor(Use use) const;
    QString run(Use use, const QString& path, Told& told, QByteArray& printed);

    std::unique_ptr<QTemporaryDir> m_root;
    QDir m_data;       // the sample's row files, settei.txt, and one change kept in the history
    QString m_outside; // another folder, where links lead
    QString m_table;   // the table to import, beside the data folder
    QString m_version; // the version the change kept
};

namespace {

struct Expected
{
    NotAFile kind;
    const char* result; // what the call came to, as run() tells it
    const char* says;   // what the program says of it; empty: nothing
};

void addRows(Use use, const QList<Expected>& rows)
{
    for (const Expected& row : rows) {
        QTest::addRow("%s: %s", useName(use), notAFileName(row.kind))
            << int(use) << int(row.kind) << QString::fromUtf8(row.result) << QString::fromUtf8(row.says);
    }
}

} // namespace

void TestNonRegular::neitherWaitedOnNorWrittenThrough_data()
{
    QTest::addColumn<int>("use");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("says");

    using K = NotAFile;
    // The kinds that are no regular file even at the end of their links, and those with the links.
    const QList<NotAFile> neverAFile{K::Fifo, K::Folder, K::Device, K::Socket, K::LinkToDevice};
    const QList<NotAFile> anyButUnreadable = neverAFile + QList<NotAFile>{K::DanglingLink, K::LinkOutside};
    const auto each = [](const QList<NotAFile>& kinds, const char* result, const char* says) {
        QList<Expected> rows;
        for (const NotAFile kind : kinds)
            rows.append({kind, result, says});
        return rows;
    };
    const auto rows = [](QList<Expected> some, std::initializer_list<Expected> more) {
        some.append(more);
        return some;
    };

    // A row file: the name list, a search and a card read it, 登録, 削除 and
    // 上書 rewrite it, and so do the commands.
    addRows(Use::RowFileRead,
            rows(each(neverAFile, "refused: NotRegularFile", ""), {{K::DanglingLink, "reads as empty", ""},
                                                                   {K::LinkOutside, "reads", ""},
                                                                   {K::Unreadable, "refused: EACCES", ""}}));
    addRows(Use::RowFileListed,
            rows(each(neverAFile, "told", "「%2」を読み込めませんでした。…（通常のファイルではありません）"),
                 {{K::DanglingLink, "lists 0", ""},
                  {K::LinkOutside, "lists 5", ""},
                  {K::Unreadable, "told", "「%2」を読み込めませんでした。…（アクセスする権限がありません）"}}));
    addRows(
        Use::RowFileWritten,
        rows(each(neverAFile, "each edit ReadFailed NotRegularFile; whole Failed NotRegularFile", ""),
             {{K::DanglingLink, "each edit DanglingLink no fault; whole DanglingLink DanglingLink", ""},
              {K::LinkOutside, "each edit LinkOutsideFolder no fault; whole LinkOutsideFolder LinkOutsideFolder", ""},
              {K::Unreadable, "each edit ReadFailed EACCES; whole Failed EACCES", ""}}));
    addRows(Use::RowFileSorted,
            rows(each(neverAFile, "exit 1",
                      "%2 を読めませんでした（通常のファイルではありません）。どの行ファイルも元のままです。"),
                 {{K::DanglingLink, "exit 0", "%2 は、読みと名前の順に並んでいます。何も書いていません。"},
                  {K::LinkOutside, "exit 1",
                   "%2 はフォルダーの外にあるファイルへのリンクなので書き込みません。どの行ファイルも元のままです。"},
                  {K::Unreadable, "exit 1",
                   "%2 を読めませんでした（アクセスする権限がありません）。どの行ファイルも元のままです。"}}));
    addRows(Use::RowFileExported,
            rows(each(neverAFile, "exit 1",
                      "%2 を読めませんでした（通常のファイルではありません）。書き出しは途中までです。"),
                 {{K::DanglingLink, "exit 1",
                   "%2 を読めませんでした（ファイルかフォルダーが見つかりません）。書き出しは途中までです。"},
                  {K::LinkOutside, "exit 0", ""},
                  {K::Unreadable, "exit 1",
                   "%2 を読めませんでした（アクセスする権限がありません）。書き出しは途中までです。"}}));
    addRows(Use::RowFileChecked,
            rows(each(neverAFile, "exit 1", "%2: 読めません（通常のファイルではありません）"),
                 {{K::DanglingLink, "exit 1", "%2: 読めません（ファイルかフォルダーが見つかりません）"},
                  {K::LinkOutside, "exit 0", "問題は見つかりませんでした"},
                  {K::Unreadable, "exit 1", "%2: 読めません（アクセスする権限がありません）"}}));
    addRows(
        Use::RowFileInHistory,
        rows(each(neverAFile, "exit 1", "%1 を読めませんでした（通常のファイルではありません）。履歴を示せません。"),
             {{K::DanglingLink, "exit 1",
               "%1 を読めませんでした（ファイルかフォルダーが見つかりません）。履歴を示せません。"},
              {K::LinkOutside, "exit 0", "%2  削除  （記録 6 件が 5 件に）"},
              {K::Unreadable, "exit 1", "%1 を読めませんでした（アクセスする権限がありません）。履歴を示せません。"}}));
    addRows(
        Use::RowFileUndone,
        rows(each(neverAFile, "exit 1", "%2 を読めませんでした（通常のファイルではありません）。何も書いていません。"),
             {{K::DanglingLink, "exit 1",
               "%2 を読めませんでした（ファイルかフォルダーが見つかりません）。何も書いていません。"},
              {K::LinkOutside, "exit 1", "%2 はフォルダーの外にあるファイルへのリンクなので書き込みません。"},
              {K::Unreadable, "exit 1",
               "%2 を読めませんでした（アクセスする権限がありません）。何も書いていません。"}}));
    const char* const inTheWay = "次の行ファイルがあるため、何も書いていません: %2（ファイルではありません）";
    addRows(
        Use::RowFileImportedOver,
        rows(each(neverAFile, "exit 1", inTheWay),
             {{K::DanglingLink, "exit 1", inTheWay},
              {K::LinkOutside, "exit 1",
               "%2 を書き始められませんでした（データフォルダーの外にあるファイルへのリンクなので、書き込みません）。"
               "何も書いていません。"},
              {K::Unreadable, "exit 1",
               "%2 を書き始められませんでした（アクセスする権限がありません）。何も書いていません。"}}));

    // settei.txt, read at start and written at the end. One that could not be
    // read still holds the user's colour, so the end does not write over it.
    addRows(Use::SettingsRead, rows(each(neverAFile, "Unreadable NotRegularFile, colour 0, end writes: no", ""),
                                    {{K::DanglingLink, "Missing ENOENT, colour 0, end writes: yes", ""},
                                     {K::LinkOutside, "Read no fault, colour 255, end writes: yes", ""},
                                     {K::Unreadable, "Unreadable EACCES, colour 0, end writes: no", ""}}));
    addRows(Use::SettingsWritten,
            rows(each(neverAFile, "refused: NotRegularFile", ""), {{K::DanglingLink, "refused: DanglingLink", ""},
                                                                   {K::LinkOutside, "refused: LinkOutsideFolder", ""},
                                                                   {K::Unreadable, "refused: EACCES", ""}}));

    // The lock file, taken by the window's start and by the commands that
    // write. Its content is never read, so only what it is counts; one that
    // cannot be opened is as a folder nobody may write: the window opens it
    // for reading only, and says why itself.
    const char* const lockNotAFile = "「%3」は、フォルダーを一つの Velunka だけが開くための印のファイルですが、"
                                     "ふつうのファイルではありません…それを取り除いてから起動し直してください。";
    addRows(Use::LockTaken,
            rows(each(anyButUnreadable, "NotARegularFile", ""), {{K::Unreadable, "Failed EACCES", ""}}));
    addRows(Use::LockAtStart, rows(each(anyButUnreadable, "refused; told, Critical", lockNotAFile),
                                   {{K::Unreadable, "opens read-only: EACCES", ""}}));
    addRows(Use::LockAtImport,
            rows(each(anyButUnreadable, "exit 1", lockNotAFile),
                 {{K::Unreadable, "exit 1",
                   "印のファイル「%2」を作れないため、開けません（アクセスする権限がありません）。"}}));

    // The note an import leaves while it puts the row files in place. A note
    // that is not there, or that tells of nothing, is no unfinished import.
    addRows(Use::NoteRead, rows(each(neverAFile, "no unfinished import, NotRegularFile", ""),
                                {{K::DanglingLink, "no unfinished import, no fault", ""},
                                 {K::LinkOutside, "no unfinished import, no fault", ""},
                                 {K::Unreadable, "no unfinished import, EACCES", ""}}));
    addRows(Use::NoteWritten,
            rows(each(neverAFile, "refused: NotRegularFile", ""), {{K::DanglingLink, "refused: DanglingLink", ""},
                                                                   {K::LinkOutside, "refused: LinkOutsideFolder", ""},
                                                                   {K::Unreadable, "refused: EACCES", ""}}));

    // The version a change kept. Only a regular file in the history is a
    // version; anything else there is passed over.
    addRows(
        Use::VersionInHistory,
        rows(each(anyButUnreadable, "exit 0", "の履歴には変更がありません。"),
             {{K::Unreadable, "exit 1", "%1 を読めませんでした（アクセスする権限がありません）。履歴を示せません。"}}));
    addRows(Use::VersionUndone,
            rows(each(anyButUnreadable, "exit 1", "番号 1 の変更は履歴にありません。"),
                 {{K::Unreadable, "exit 1",
                   "履歴を読めませんでした（アクセスする権限がありません）。何も書いていません。"}}));

    // The table given to import is the user's to name, from anywhere: a
    // named pipe is read as one (here its writer closes it at once), a link
    // out of the folder is followed, and /dev/zero would be read for ever.
    const char* const empty = "表が空です（0 バイト）…何も書いていません。";
    addRows(
        Use::TableImported,
        {{K::Fifo, "exit 1", empty},
         {K::Folder, "exit 1", "表「%1」を読めませんでした（ファイルではなくフォルダーです）。何も書いていません。"},
         {K::Device, "exit 1", empty},
         {K::Socket, "exit 1", "表「%1」を読めませんでした（その装置がありません）。何も書いていません。"},
         {K::DanglingLink, "exit 1",
          "表「%1」を読めませんでした（ファイルかフォルダーが見つかりません）。何も書いていません。"},
         {K::Unreadable, "exit 1",
          "表「%1」を読めませんでした（アクセスする権限がありません）。何も書いていません。"}});
}

void TestNonRegular::setUpFolder()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_data = QDir(m_root->filePath(QStringLiteral("data")));
    m_outside = m_root->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(m_data.path()) && QDir().mkpath(m_outside));
    for (int i = 0; i < store::kRowFileCount; ++i)
        QVERIFY(writeBytes(m_data.filePath(store::rowFileName(i)), sample(store::rowFileName(i))));
    QVERIFY(writeBytes(m_data.filePath(core::kSettingsFile), "4210752\r\n"));
    m_table = m_root->filePath(QStringLiteral("persons.tsv"));
    QVERIFY(writeBytes(m_table, sample(QStringLiteral("persons.tsv"))));
    // Change 1: the first person of あ行.txt removed, the sample kept as its version.
    QVERIFY(store::rewriteWithHistory(m_data.filePath(store::rowFileName(0)), {store::RowEdit::Kind::Remove, 1, {}, {}})
                .ok());
    const QList<store::Version> versions = store::listVersions(m_data);
    QCOMPARE(versions.size(), 1);
    m_version = versions[0].path;
}

QString TestNonRegular::pathFor(Use use) const
{
    switch (use) {
    case Use::RowFileRead:
    case Use::RowFileListed:
    case Use::RowFileWritten:
    case Use::RowFileSorted:
    case Use::RowFileExported:
    case Use::RowFileChecked:
    case Use::RowFileInHistory:
    case Use::RowFileUndone:
    case Use::RowFileImportedOver:
        return m_data.filePath(store::rowFileName(0));
    case Use::SettingsRead:
    case Use::SettingsWritten:
        return m_data.filePath(core::kSettingsFile);
    case Use::LockTaken:
    case Use::LockAtStart:
    case Use::LockAtImport:
        return m_data.filePath(core::kLockFileName);
    case Use::NoteRead:
    case Use::NoteWritten:
        return m_data.filePath(QString::fromUtf16(store::kImportNoteName));
    case Use::VersionInHistory:
    case Use::VersionUndone:
        return m_version;
    case Use::TableImported:
        return m_table;
    }
    return {};
}

// What a link out of the folder leads to, and what a file that may not be
// read holds: for a row file, its records in an order a sort would change.
QByteArray TestNonRegular::contentFor(Use use) const
{
    const QString path = pathFor(use);
    switch (use) {
    case Use::SettingsRead:
    case Use::SettingsWritten:
        return "255\r\n";
    case Use::LockTaken:
    case Use::LockAtStart:
    case Use::LockAtImport:
        return "4242\nvelunka\nthis-host\n";
    case Use::NoteRead:
    case Use::NoteWritten:
        return "not a note\n";
    case Use::VersionInHistory:
    case Use::VersionUndone:
    case Use::TableImported:
        return readBytes(path);
    default:
        return reversedRecords(readBytes(path));
    }
}

QString TestNonRegular::run(Use use, const QString& path, Told& told, QByteArray& printed)
{
    const QString folder = m_data.path();
    const QDir current(m_root->path());
    QBuffer out(&printed);
    out.open(QIODevice::WriteOnly);
    QBuffer noInput;
    noInput.open(QIODevice::ReadOnly);
    cli::CommandLine line;
    line.folder = folder;
    line.table = QStringLiteral(SAMPLE_DIR "/persons.tsv");
    line.force = true;

    switch (use) {
    case Use::RowFileRead: {
        store::RowFile file(path);
        if (!file.open())
            return QStringLiteral("refused: ") + faultText(file.fault());
        const QByteArray first = file.readRecord(1);
        return file.atEnd() && first == QByteArray(store::kRecordSize, '\0') ? QStringLiteral("reads as empty")
                                                                             : QStringLiteral("reads");
    }
    case Use::RowFileListed: {
        core::CardFile cards(m_data);
        if (const std::optional<core::Problem> problem = cards.loadRow(0)) {
            told.tell(*problem);
            return QStringLiteral("told");
        }
        return QStringLiteral("lists %1").arg(cards.entries().size());
    }
    case Use::RowFileWritten: {
        const QByteArray form = personBytes(QStringLiteral("新"));
        using Kind = store::RowEdit::Kind;
        QStringList edits;
        for (const store::RowEdit& edit :
             {store::RowEdit{Kind::InsertAfter, 0, form, {}}, store::RowEdit{Kind::Remove, 1, {}, {}},
              store::RowEdit{Kind::Replace, 1, form, {}}})
            edits.append(rewriteText(store::rewriteWithHistory(path, edit)));
        edits.removeDuplicates();
        store::Fault fault;
        store::ReplacementFile::Status status = store::ReplacementFile::Status::Open;
        store::replaceRowFile(path, form, &fault, &status, store::historyKeeper(path, store::ChangeKind::Other));
        return QStringLiteral("each edit %1; whole %2 %3")
            .arg(edits.join(QStringLiteral(", ")), replacementText(status), faultText(fault));
    }
    case Use::RowFileSorted:
        line.action = cli::CommandLine::Action::Sort;
        line.rows = {0};
        return exitText(cli::runSort(line, current, told));
    case Use::RowFileExported:
        return exitText(cli::runExport(folder, current, out, told));
    case Use::RowFileChecked:
        return exitText(cli::runCheck(folder, current, out, told));
    case Use::RowFileInHistory:
    case Use::VersionInHistory:
        return exitText(cli::runHistory(folder, current, out, told));
    case Use::RowFileUndone:
    case Use::VersionUndone:
        line.action = cli::CommandLine::Action::Undo;
        line.change = 1;
        return exitText(cli::runUndo(line, current, told));
    case Use::RowFileImportedOver:
    case Use::LockAtImport:
        line.action = cli::CommandLine::Action::Import;
        return exitText(cli::runImport(line, noInput, told));
    case Use::TableImported:
        line.action = cli::CommandLine::Action::Import;
        line.table = path;
        return exitText(cli::runImport(line, noInput, told));
    case Use::SettingsRead:
        return settingsText(core::readSettingsFile(path));
    case Use::SettingsWritten: {
        store::Fault fault;
        return core::writeBackColour(path, 255, &fault) ? QStringLiteral("written")
                                                        : QStringLiteral("refused: ") + faultText(fault);
    }
    case Use::LockTaken:
        return lockText(store::FolderLock(path));
    case Use::LockAtStart: {
        const std::optional<core::OpenedFolder> opened = core::openDataFolder(folder, current, told);
        QString result = !opened            ? QStringLiteral("refused")
                         : opened->readOnly ? QStringLiteral("opens read-only: ") + faultText(opened->whyReadOnly)
                                            : QStringLiteral("opens");
        for (const core::Problem& problem : told.problems)
            result += QStringLiteral("; told, ") + severityText(problem.severity());
        return result;
    }
    case Use::NoteRead: {
        store::Fault fault;
        const std::optional<store::UnfinishedImport> unfinished = store::readImportNote(m_data, &fault);
        return (unfinished ? QStringLiteral("an unfinished import, ") : QStringLiteral("no unfinished import, ")) +
               faultText(fault);
    }
    case Use::NoteWritten: {
        store::Fault fault;
        return store::writeImportNote(m_data, {}, &fault) ? QStringLiteral("written")
                                                          : QStringLiteral("refused: ") + faultText(fault);
    }
    }
    return QStringLiteral("?");
}

void TestNonRegular::neitherWaitedOnNorWrittenThrough()
{
    QFETCH(int, use);
    QFETCH(int, kind);
    QFETCH(QString, result);
    QFETCH(QString, says);
    setUpFolder();
    if (QTest::currentTestFailed())
        return;
    const QString path = pathFor(Use(use));
    if (const QString why = makeNotAFile(NotAFile(kind), path, m_outside, contentFor(Use(use))); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QStringList before = snapshot(m_root->path(), path);

    Told told;
    QByteArray printed;
    QString came;
    qint64 took = 0;
    {
        std::optional<PermissionsApply> permissions;
        if (NotAFile(kind) == NotAFile::Unreadable) {
            permissions.emplace();
            if (!permissions->ok())
                QSKIP("permission bits cannot be made to apply here");
        }
        std::optional<EmptyWriter> writer;
        if (NotAFile(kind) == NotAFile::Fifo && Use(use) == Use::TableImported)
            writer.emplace(path);
        const Watchdog watchdog(10);
        QElapsedTimer timer;
        timer.start();
        came = run(Use(use), path, told, printed);
        took = timer.elapsed();
    }
    QStringList said;
    for (const core::Problem& problem : told.problems)
        said.append(problem.text());
    if (Use(use) != Use::RowFileExported)
        said.append(QString::fromUtf8(printed).split(u'\n', Qt::SkipEmptyParts));
    QCOMPARE(came, result);
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
    // What is said, piece by piece in this order: %1 the file's path as
    // messages show it (~ for the home folder), %2 its name, %3 its full path.
    const QString all = said.join(u'\n');
    if (says.isEmpty())
        QVERIFY2(all.isEmpty(), qPrintable(all));
    qsizetype from = 0;
    for (const QString& piece : says.split(u'…', Qt::SkipEmptyParts)) {
        const QString text = QString(piece)
                                 .replace(u"%1"_qs, core::displayPath(path))
                                 .replace(u"%2"_qs, QFileInfo(path).fileName())
                                 .replace(u"%3"_qs, QDir::toNativeSeparators(path));
        from = all.indexOf(text, from);
        QVERIFY2(from >= 0, qPrintable(QStringLiteral("「%1」 not in: %2").arg(text, all)));
        from += text.size();
    }
    QCOMPARE(snapshot(m_root->path(), path), before);
}

QTEST_GUILESS_MAIN(TestNonRegular)
#include "tst_nonregular.moc"
