#include "cli/commands.h"

#include "cli/commandline.h"
#include "core/changetexts.h"
#include "core/datafolder.h"
#include "store/exchange.h"
#include "store/foldercheck.h"
#include "store/history.h"
#include "store/importnote.h"
#include "store/legacynames.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "store/rowsort.h"
#include "store/safefile.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringEncoder>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace cli {

void TerminalMessages::tell(const core::Problem& problem)
{
    const QByteArray line = QStringLiteral("velunka: %1\n").arg(problem.text()).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

namespace {

using Said = core::Problem::Kind;
using Work = core::Problem::Work;

// A problem met by a command: fileName is the folder unless the kind says otherwise.
core::Problem problem(Work work, Said kind, const QString& fileName = {}, store::Fault fault = {})
{
    core::Problem p{kind, fileName, fault};
    p.work = work;
    return p;
}

} // namespace

Copy copyRowFile(QIODevice& in, QIODevice& out, const std::function<QByteArray(QByteArrayView)>& lines,
                 store::Fault* fault)
{
    QByteArray block(256 * store::kRecordSize, Qt::Uninitialized);
    for (;;) {
        // Whole records in every block but the last, so that only the file's
        // own end can end a record early.
        qsizetype filled = 0;
        while (filled < block.size()) {
            errno = 0;
            const qint64 got = in.read(block.data() + filled, block.size() - filled);
            if (got < 0) {
                *fault = store::Fault::lastSystemError();
                return Copy::ReadFailed;
            }
            if (got == 0)
                break;
            filled += got;
        }
        if (filled > 0 && !store::writeAll(out, lines(QByteArrayView(block).first(filled)), fault))
            return Copy::WriteFailed;
        if (filled < block.size())
            return Copy::Done;
    }
}

std::optional<QDir> folderToWriteOut(const QString& given, const QDir& current, core::Problem::Work work,
                                     core::Messages& messages)
{
    const core::FolderChoice choice = core::chooseDataFolder(given, current);
    if (!QFileInfo(choice.path).isDir()) {
        messages.tell(problem(work, Said::NoFolder, choice.path));
        return std::nullopt;
    }
    const QDir dir(choice.path);
    QStringList both;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (store::rowFileNames(dir, i) == store::RowFileNames::Both)
            both.append(store::rowFileName(i));
    }
    if (!both.isEmpty()) {
        core::Problem bothNames = problem(work, Said::BothNames, choice.path);
        bothNames.names = both;
        messages.tell(bothNames);
        return std::nullopt;
    }
    return dir;
}

int runExport(const QString& given, const QDir& current, QIODevice& out, core::Messages& messages)
{
    const std::optional<QDir> folder = folderToWriteOut(given, current, Work::Export, messages);
    if (!folder)
        return 1;
    const QDir& dir = *folder;
    store::Fault fault;
    auto writeFailed = [&] {
        messages.tell(problem(Work::Export, Said::OutputFailed, {}, fault));
        return 1;
    };
    if (!store::writeAll(out, store::exchangeHeader(), &fault))
        return writeFailed();
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (store::rowFileNames(dir, i) == store::RowFileNames::None)
            continue; // the window would create it empty: no persons
        QFile file;
        if (!store::openRegularFile(file, store::rowFileNativePath(dir, i), QIODevice::ReadOnly, false, &fault)) {
            messages.tell(problem(Work::Export, Said::Unreadable, store::rowFileName(i), fault));
            return 1;
        }
        const auto lines = [i](QByteArrayView records) { return store::exchangeRows(i, records); };
        switch (copyRowFile(file, out, lines, &fault)) {
        case Copy::Done:
            break;
        case Copy::ReadFailed:
            messages.tell(problem(Work::Export, Said::Unreadable, store::rowFileName(i), fault));
            return 1;
        case Copy::WriteFailed:
            return writeFailed();
        }
    }
    return 0;
}

namespace {

// The table to read: standard input for "-".
QIODevice* openTable(const QString& path, QFile& file, QIODevice& standardInput, core::Messages& messages)
{
    if (path == u"-")
        return &standardInput;
    file.setFileName(path);
    errno = 0;
    if (!QFileInfo(path).isDir() && file.open(QIODevice::ReadOnly))
        return &file;
    const store::Fault fault = QFileInfo(path).isDir() ? store::Fault::system(EISDIR) : store::Fault::lastSystemError();
    messages.tell(problem(Work::Import, Said::TableUnreadable, path, fault));
    return nullptr;
}

// Tells what is wrong with the table. True when nothing is.
bool tableReadWell(const store::ExchangeErrors& read, core::Messages& messages)
{
    if (!read.readError.isNone()) {
        messages.tell(problem(Work::Import, Said::TableReadFailed, {}, read.readError));
        return false;
    }
    if (read.ok())
        return true;
    for (const store::ExchangeError& error : read.errors) {
        core::Problem line = problem(Work::Import, Said::TableLine);
        line.tableError = error;
        messages.tell(line);
    }
    core::Problem count = problem(Work::Import, read.unlistedLines > 0 ? Said::TableMoreErrors : Said::TableErrors);
    count.number = read.unlistedLines > 0 ? read.unlistedLines : read.errors.size();
    messages.tell(count);
    return false;
}

// The ten row files as the table builds them, each written beside its row
// file until all ten are committed. Records are gathered into blocks, as
// every write of a replacement reaches the system.
class NewRowFiles
{
public:
    explicit NewRowFiles(const QDir& dir)
    {
        for (int i = 0; i < store::kRowFileCount; ++i) {
            const QString path = dir.filePath(store::rowFileName(i));
            m_files[slot(i)] =
                std::make_unique<store::ReplacementFile>(path, store::historyKeeper(path, store::ChangeKind::Import));
        }
    }

    bool open()
    {
        for (int i = 0; i < store::kRowFileCount; ++i) {
            store::ReplacementFile& file = *m_files[slot(i)];
            if (!file.open(&m_fault))
                return failedAt(i);
        }
        return true;
    }

    bool add(int rowFile, QByteArrayView record)
    {
        QByteArray& block = m_blocks[slot(rowFile)];
        block += record;
        ++m_records;
        return block.size() < kBlockSize || write(rowFile);
    }

    bool writeRest()
    {
        for (int i = 0; i < store::kRowFileCount; ++i) {
            if (!write(i))
                return false;
        }
        return true;
    }

    store::ReplacementFile& file(int rowFile) { return *m_files[slot(rowFile)]; }
    qsizetype records() const { return m_records; }
    // The row file and the reason of the failure of open(), add() or writeRest().
    QString failedName() const { return m_failedName; }
    store::Fault fault() const { return m_fault; }

private:
    static constexpr qsizetype kBlockSize = 64 * 1024;
    static size_t slot(int rowFile) { return static_cast<size_t>(rowFile); }

    bool write(int rowFile)
    {
        QByteArray& block = m_blocks[slot(rowFile)];
        if (!store::writeAll(file(rowFile).device(), block, &m_fault))
            return failedAt(rowFile);
        block.clear();
        return true;
    }

    bool failedAt(int rowFile)
    {
        m_failedName = store::rowFileName(rowFile);
        return false;
    }

    std::array<std::unique_ptr<store::ReplacementFile>, store::kRowFileCount> m_files;
    std::array<QByteArray, store::kRowFileCount> m_blocks;
    qsizetype m_records = 0;
    QString m_failedName;
    store::Fault m_fault;
};

// Puts the ten new row files in place, in order, and tells what each holds
// afterwards. A folder that could not be synced after a rename does not stop
// the others: the file holds the table, only not surely after a power cut.
int commitRowFiles(NewRowFiles& files, const QDir& dir, core::Messages& messages)
{
    // What each rename is about to do is on disk before the first one: a
    // kill between two renames leaves a folder that says which row files
    // hold the table.
    store::ImportPlan plan;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        plan.before[size_t(i)] = store::identityOf(QFile::encodeName(dir.filePath(store::rowFileName(i))));
        plan.after[size_t(i)] = files.file(i).newFile();
    }
    store::Fault noteFault;
    if (!store::writeImportNote(dir, plan, &noteFault)) {
        messages.tell(problem(Work::Import, Said::ImportNoteNotWritten, dir.path(), noteFault));
        return 1;
    }
    QStringList replaced;
    core::Problem::Files changedWhileSaving;
    core::Problem::Files unsynced;
    core::Problem::Files notKept;
    // Told once, after what the import did.
    const auto tellNotKept = qScopeGuard([&] {
        if (!notKept.names.isEmpty()) {
            core::Problem p = problem(Work::Import, Said::NotKept, dir.path());
            p.notKept = notKept;
            messages.tell(p);
        }
    });
    for (int i = 0; i < store::kRowFileCount; ++i) {
        store::Fault fault;
        store::ReplacementFile& file = files.file(i);
        const bool committed = file.commit(&fault);
        if (file.replaced())
            replaced.append(store::rowFileName(i));
        if (file.replaced() && !file.versionNotKept().isNone()) {
            notKept.names.append(store::rowFileName(i));
            notKept.fault = file.versionNotKept();
        }
        if (file.status() == store::ReplacementFile::Status::ChangedWhileSaving)
            changedWhileSaving.names.append(store::rowFileName(i));
        if (committed)
            continue;
        if (file.replaced()) {
            unsynced.names.append(store::rowFileName(i));
            unsynced.fault = fault;
            continue;
        }
        core::Problem stopped = problem(Work::Import, Said::ImportStopped, store::rowFileName(i), fault);
        stopped.names = replaced;
        for (int k = i; k < store::kRowFileCount; ++k)
            stopped.others.append(store::rowFileName(k));
        stopped.unsynced = unsynced;
        messages.tell(stopped);
        return 1;
    }
    // Every row file has its new content; what the renames left uncertain is told below.
    store::dropImportNote(dir);
    if (!changedWhileSaving.names.isEmpty()) {
        core::Problem p = problem(Work::Import, Said::ChangedWhileSaving, dir.path());
        p.changedWhileSaving = changedWhileSaving;
        messages.tell(p);
        return 1;
    }
    core::Problem done =
        problem(Work::Import, unsynced.names.isEmpty() ? Said::ImportDone : Said::NotSynced, dir.path());
    done.number = files.records();
    done.unsynced = unsynced;
    messages.tell(done);
    return unsynced.names.isEmpty() ? 0 : 1;
}

// Why import may not write the row files: each one that holds persons
// (unless forced), that is not a file, or that is there under its old name.
QList<std::pair<QString, core::Problem::InTheWay>> rowFilesInTheWay(const QDir& dir, bool force)
{
    QList<std::pair<QString, core::Problem::InTheWay>> inTheWay;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString name = store::rowFileName(i);
        const QFileInfo info(dir.filePath(name));
        const store::RowFileNames names = store::rowFileNames(dir, i);
        if (names == store::RowFileNames::Legacy || names == store::RowFileNames::Both)
            inTheWay.append({name, core::Problem::InTheWay::OldName});
        else if (names == store::RowFileNames::Proper && !info.isFile())
            inTheWay.append({name, core::Problem::InTheWay::NotAFile});
        else if (names == store::RowFileNames::Proper && info.size() > 0 && !force)
            inTheWay.append({name, core::Problem::InTheWay::HoldsPersons});
    }
    return inTheWay;
}

} // namespace

namespace {

// Import into a folder that is there: lock it, check it, then read the table
// into the ten new row files and put them in place.
int importInto(const QDir& dir, QIODevice& table, bool force, core::Messages& messages)
{
    const std::unique_ptr<store::FolderLock> lock = core::lockDataFolder(dir, messages);
    if (!lock)
        return 1;

    // The folder is ours from here on. Temporary files left by a save that
    // was interrupted are cleared at this point, before anything is read.
    store::removeLeftoverTemporaryFiles(dir);

    const auto inTheWay = rowFilesInTheWay(dir, force);
    if (!inTheWay.isEmpty()) {
        // What is wrong with the table comes first, so that both are put right at once.
        if (!tableReadWell(store::readExchangeTable(table, [](int, QByteArrayView) { return true; }), messages))
            return 1;
        core::Problem p = problem(Work::Import, Said::RowFilesInTheWay, dir.path());
        p.inTheWay = inTheWay;
        messages.tell(p);
        return 1;
    }

    NewRowFiles files(dir);
    if (!files.open()) {
        messages.tell(problem(Work::Import, Said::ImportNotStarted, files.failedName(), files.fault()));
        return 1;
    }
    bool written = true;
    const store::ExchangeErrors read = store::readExchangeTable(
        table, [&](int rowFile, QByteArrayView record) { return written = files.add(rowFile, record); });
    if (!tableReadWell(read, messages))
        return 1; // the new row files go unused
    if (!written || !files.writeRest()) {
        messages.tell(problem(Work::Import, Said::Unsaveable, files.failedName(), files.fault()));
        return 1;
    }
    return commitRowFiles(files, dir, messages);
}

} // namespace

int runImport(const CommandLine& line, QIODevice& standardInput, core::Messages& messages)
{
    QFile tableFile;
    QIODevice* const table = openTable(line.table, tableFile, standardInput, messages);
    if (!table)
        return 1;

    const QDir dir(QDir(line.folder).absolutePath());
    const bool made = !QFileInfo(dir.path()).isDir();
    if (made && !QDir().mkpath(dir.path())) {
        messages.tell(problem(Work::Import, Said::FolderNotMade, dir.path()));
        return 1;
    }
    const int code = importInto(dir, *table, line.force, messages);
    // A folder made for a table that was not imported goes again, with the
    // lock file made in it.
    if (made && code != 0) {
        QFile::remove(dir.filePath(QString::fromUtf16(store::kLockFileName)));
        QDir().rmdir(dir.path());
    }
    return code;
}

} // namespace cli

namespace cli {

namespace {

// Writes the lines a command prints, or tells why not.
bool printed(QIODevice& out, const QByteArray& lines, Work work, core::Messages& messages)
{
    store::Fault fault;
    if (store::writeAll(out, lines, &fault))
        return true;
    messages.tell(problem(work, Said::OutputFailed, {}, fault));
    return false;
}

// The data folder a reading command works on; nothing after telling why.
std::optional<QDir> existingFolder(const QString& given, const QDir& current, Work work, core::Messages& messages)
{
    const core::FolderChoice choice = core::chooseDataFolder(given, current);
    if (QFileInfo(choice.path).isDir())
        return QDir(choice.path);
    messages.tell(problem(work, Said::NoFolder, choice.path));
    return std::nullopt;
}

// What an undo came to, as the user is told it.
core::Problem undoProblem(const store::UndoResult& result, qint64 number, const QDir& dir)
{
    const store::Change& change = result.change;
    const QString fileName = change.version.rowFile >= 0 ? store::rowFileName(change.version.rowFile) : QString();
    core::Problem p = problem(Work::Undo, Said::UndoDone, fileName);
    switch (result.status) {
    case store::UndoStatus::Done:
        p.fault = result.rewrite.notKept;
        break;
    case store::UndoStatus::NoSuchChange:
        p.kind = Said::NoSuchChange;
        break;
    case store::UndoStatus::RecordChanged:
        p.kind = Said::RecordChanged;
        break;
    case store::UndoStatus::AlreadyThere:
        p.kind = Said::AlreadyThere;
        break;
    case store::UndoStatus::AlreadyUndone:
        p.kind = Said::AlreadyUndone;
        p.undoneBy = result.undoneBy;
        break;
    case store::UndoStatus::FileChanged:
        p.kind = Said::FileChanged;
        break;
    case store::UndoStatus::ReadFailed: {
        // The row file itself, or a file of the history.
        const QFileInfo failed(result.failedPath);
        const bool rowFile = failed.absolutePath() == dir.absolutePath() && store::rowFileIndex(failed.fileName()) >= 0;
        p.kind = rowFile ? Said::Unreadable : Said::HistoryUnreadable;
        if (rowFile)
            p.fileName = failed.fileName();
        p.fault = result.fault;
        break;
    }
    case store::UndoStatus::Rewrite:
        p = core::problemOf(result.rewrite, fileName, Work::Undo).value_or(p);
        break;
    }
    p.change = change;
    p.number = number;
    return p;
}

} // namespace

int runHistory(const QString& given, const QDir& current, QIODevice& out, core::Messages& messages)
{
    const std::optional<QDir> dir = existingFolder(given, current, Work::History, messages);
    if (!dir)
        return 1;
    const store::ChangeList list = store::listChanges(*dir);
    QByteArray lines;
    for (const store::Change& change : list.changes)
        lines += core::historyLine(change, list.changes).toUtf8();
    if (!printed(out, lines, Work::History, messages))
        return 1;
    if (!list.ok()) {
        // A history that cannot be read is never shown as an empty one.
        core::Problem p = problem(Work::History, Said::HistoryUnreadable, list.failedPath, list.fault);
        p.number = list.changes.size();
        messages.tell(p);
        return 1;
    }
    if (list.changes.isEmpty())
        messages.tell(problem(Work::History, Said::NoChanges, dir->path()));
    return 0;
}

namespace {

// The data folder a command that writes works on, held for this process and
// cleared of what killed saves left in it; nothing after telling why.
struct HeldFolder
{
    QDir dir;
    std::unique_ptr<store::FolderLock> lock;
};

std::optional<HeldFolder> holdFolder(const QString& given, const QDir& current, Work work, core::Messages& messages)
{
    const std::optional<QDir> dir = existingFolder(given, current, work, messages);
    if (!dir)
        return std::nullopt;
    std::unique_ptr<store::FolderLock> lock = core::lockDataFolder(*dir, messages);
    if (!lock)
        return std::nullopt;
    store::removeLeftoverTemporaryFiles(*dir);
    return HeldFolder{*dir, std::move(lock)};
}

} // namespace

int runUndo(const CommandLine& line, const QDir& current, core::Messages& messages)
{
    const std::optional<HeldFolder> held = holdFolder(line.folder, current, Work::Undo, messages);
    if (!held)
        return 1;
    const store::UndoResult result = store::undoChange(held->dir, line.change);
    // An unfinished import this undo took back is over.
    store::Fault noteFault;
    if (!store::readImportNote(held->dir, &noteFault) && noteFault.isNone())
        store::dropImportNote(held->dir);
    const bool done = result.status == store::UndoStatus::Done;
    messages.tell(undoProblem(result, line.change, held->dir));
    return done ? 0 : 1;
}

int runSort(const CommandLine& line, const QDir& current, core::Messages& messages)
{
    const std::optional<HeldFolder> held = holdFolder(line.folder, current, Work::Sort, messages);
    if (!held)
        return 1;
    const QDir& dir = held->dir;
    QList<int> rows = line.rows;
    if (rows.isEmpty()) {
        for (int i = 0; i < store::kRowFileCount; ++i)
            rows.append(i);
    }
    QStringList named;
    core::Problem said = problem(Work::Sort, Said::OldNames, dir.path());
    for (const int i : rows) {
        named.append(store::rowFileName(i));
        const store::RowFileNames names = store::rowFileNames(dir, i);
        if (names == store::RowFileNames::Legacy || names == store::RowFileNames::Both)
            said.names.append(store::rowFileName(i));
    }
    if (!said.names.isEmpty()) {
        messages.tell(said);
        return 1;
    }
    // From here on, said gathers what the sort did and what it left in doubt.
    for (const int i : rows) {
        const QString name = store::rowFileName(i);
        const QString path = dir.filePath(name);
        const store::SortResult result = store::sortRowFile(path, store::historyKeeper(path, store::ChangeKind::Sort));
        if (result.inOrder)
            continue;
        const store::RewriteResult& r = result.rewrite;
        if (r.status == store::RewriteStatus::NotSynced) {
            said.unsynced.names.append(name);
            said.unsynced.fault = r.fault;
        } else if (r.status == store::RewriteStatus::ChangedWhileSaving) {
            said.changedWhileSaving.names.append(name);
        } else if (const std::optional<core::Problem> failed = core::problemOf(r, name, Work::Sort);
                   failed && failed->kind != Said::NotKept) {
            // Nothing was written to it, and the row files after it are not looked at.
            said.kind = failed->kind;
            said.fileName = name;
            said.fault = failed->fault;
            messages.tell(said);
            return 1;
        }
        said.names.append(name);
        if (!r.notKept.isNone()) {
            said.notKept.names.append(name);
            said.notKept.fault = r.notKept;
        }
    }
    if (said.names.isEmpty()) {
        said.kind = Said::InOrder;
        said.names = line.rows.isEmpty() ? QStringList() : named;
        messages.tell(said);
        return 0;
    }
    said.kind = Said::SortDone;
    said.number = rows.size();
    messages.tell(said);
    return said.unsynced.names.isEmpty() && said.changedWhileSaving.names.isEmpty() ? 0 : 1;
}

namespace {

// What the findings of a kind beyond those listed are told as: "records
// that ...".
QUtf8StringView unlistedRecords(store::Finding::Kind kind)
{
    using Kind = store::Finding::Kind;
    switch (kind) {
    case Kind::EmptyName:
        return u8"名前が空の記録";
    case Kind::NulName:
        return u8"名前が 0 のバイトで始まる記録";
    case Kind::BadBytes:
        return u8"Shift-JIS で読めないバイトのある記録";
    case Kind::Misfiled:
        return u8"読みが別の行ファイルのものである記録";
    case Kind::NoRowReading:
        return u8"読みがどの行のかなでも始まっていない記録";
    case Kind::DiedBeforeBorn:
        return u8"没年が生年より前の記録";
    case Kind::DuplicateName:
        return u8"名前が前の記録と同じ記録";
    case Kind::Unreadable:
    case Kind::TornTail:
    case Kind::Leftover:
    case Kind::More:
    case Kind::TooManyNames:
        break; // one at most in a row file
    }
    return u8"同じ種類の問題";
}

// One line of check's output, appended to lines in UTF-8, as it is printed.
// The program's words are UTF-8 already, so only names and numbers are
// converted: a folder may have a great many findings. The line is written
// straight into room made for the longest it can be, then cut to its length.
void appendFindingLine(const store::Finding& f, QByteArray& lines)
{
    using Kind = store::Finding::Kind;
    const QString reason = f.kind == Kind::Unreadable ? core::reasonText(f.fault) : QString();
    const QString name = core::terminalText(f.name);
    QStringList fields; // the fields told of, as the name is
    qsizetype textSize = name.size() + reason.size();
    for (const QString& field : f.texts) {
        fields.append(core::terminalText(field));
        textSize += fields.back().size();
    }
    // Every word of the program's, every number and a row file's name fit in
    // the first part; each UTF-16 unit of a text takes at most 3 bytes.
    constexpr qsizetype kFixedRoom = 1024;
    const qsizetype at = lines.size();
    lines.resize(at + kFixedRoom + 3 * textSize);
    char* end = lines.data() + at;
    QStringEncoder utf8(QStringEncoder::Utf8);
    const auto words = [&](QUtf8StringView text) {
        std::memcpy(end, text.data(), size_t(text.size()));
        end += text.size();
    };
    const auto text = [&](QStringView piece) { end = utf8.appendToBuffer(end, piece); };
    const auto number = [&](qint64 value) { end = std::to_chars(end, end + 24, value).ptr; };
    // A count, its digits in threes: 3,371,980.
    const auto count = [&](qint64 value) {
        char digits[24];
        const char* last = std::to_chars(digits, digits + sizeof digits, value).ptr;
        for (const char* d = digits; d != last; ++d) {
            *end++ = *d;
            if (const auto after = last - d - 1; after > 0 && after % 3 == 0)
                *end++ = ',';
        }
    };
    if (f.rowFile >= 0) {
        // The row files' names, converted once.
        static const std::array<QByteArray, store::kRowFileCount> kNames = [] {
            std::array<QByteArray, store::kRowFileCount> names;
            for (int i = 0; i < store::kRowFileCount; ++i)
                names[size_t(i)] = QStringView(store::kRowFiles[size_t(i)]).toUtf8();
            return names;
        }();
        words(QUtf8StringView(kNames[size_t(f.rowFile)]));
        words(u8": ");
    }
    const auto record = [&] {
        words(u8"記録 ");
        number(f.n);
    };
    const auto person = [&] {
        record();
        if (!name.isEmpty()) {
            words(u8"（");
            text(name);
            words(u8"）");
        }
    };
    switch (f.kind) {
    case Kind::Unreadable:
        if (f.rowFile < 0) {
            text(name);
            words(u8": 履歴のフォルダーを");
        }
        words(u8"読めません（");
        text(reason);
        words(u8"）");
        break;
    case Kind::TornTail:
        record();
        words(u8" の途中で終わっています（最後の ");
        number(f.other);
        words(u8" バイトは一人分に足りません）");
        break;
    case Kind::EmptyName:
        record();
        words(u8" の名前が空です（一覧では空の行になります）");
        break;
    case Kind::NulName:
        record();
        words(u8" の名前が 0 のバイトで始まっています（一覧に出ません）");
        break;
    case Kind::BadBytes:
        person();
        words(u8" の");
        text(store::fieldInfo(f.field).name);
        words(u8"に Shift-JIS で読めないバイトがあります");
        break;
    case Kind::Misfiled:
        person();
        words(u8" の読みは ");
        text(store::rowFileName(int(f.other)));
        words(u8" のものです（読みで検索しても見つかりません）");
        break;
    case Kind::NoRowReading:
        person();
        words(u8" の読み「");
        text(fields.value(0));
        words(u8"」は、どの行のかなでも始まっていません（読みで検索しても見つかりません）");
        break;
    case Kind::DiedBeforeBorn:
        person();
        words(u8" の没年「");
        text(fields.value(1));
        words(u8"」が生年「");
        text(fields.value(0));
        words(u8"」より前です（紀元前の年には - を付けます）");
        break;
    case Kind::DuplicateName:
        person();
        words(u8" と記録 ");
        number(f.other);
        words(u8" の名前が同じです（同じ名前の別の人物か、二度登録したものかを確かめてください）");
        break;
    case Kind::Leftover:
        text(name);
        words(u8": 保存が途中で止まったときの一時ファイルです");
        break;
    case Kind::More:
        words(unlistedRecords(f.of));
        words(u8"は、ほか ");
        count(f.other);
        words(u8" 件あります");
        break;
    case Kind::TooManyNames:
        record();
        words(u8" から後は、名前が二度あるかを調べていません（違う名前が ");
        count(f.other);
        words(u8" を超えたため）");
        break;
    }
    *end++ = '\n';
    lines.truncate(end - lines.constData());
}

} // namespace

int runCheck(const QString& given, const QDir& current, QIODevice& out, core::Messages& messages)
{
    const std::optional<QDir> dir = existingFolder(given, current, Work::Check, messages);
    if (!dir)
        return 1;
    // Printed a block at a time as the row files are looked over: a folder
    // may have a great many findings.
    constexpr qsizetype kBlock = 64 * 1024;
    QByteArray lines;
    lines.reserve(2 * kBlock);
    bool any = false;
    bool written = true;
    store::checkFolder(*dir, [&](QList<store::Finding>&& some) {
        for (const store::Finding& f : some) {
            appendFindingLine(f, lines);
            if (lines.size() >= kBlock) {
                written = printed(out, lines, Work::Check, messages);
                lines.clear();
                if (!written)
                    return false;
            }
        }
        any = any || !some.isEmpty();
        return true;
    });
    // An import that stopped part way, told after the row files.
    store::Fault noteFault;
    if (const std::optional<store::UnfinishedImport> unfinished = store::readImportNote(*dir, &noteFault)) {
        lines += (QString::fromUtf16(store::kImportNoteName) + QStringLiteral(": ") +
                  core::unfinishedImportText(*unfinished) + u'\n')
                     .toUtf8();
        any = true;
    } else if (!noteFault.isNone()) {
        lines += (QString::fromUtf16(store::kImportNoteName) +
                  QStringLiteral(": 途中で止まった読み込みの記録を読めません（%1）\n").arg(core::reasonText(noteFault)))
                     .toUtf8();
        any = true;
    }
    if (!written || !printed(out, lines, Work::Check, messages))
        return 1;
    if (!any)
        messages.tell(problem(Work::Check, Said::NoFindings, dir->path()));
    return any ? 1 : 0;
}

} // namespace cli
