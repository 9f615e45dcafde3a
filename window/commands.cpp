#include "window/commands.h"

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
#include "window/commandline.h"
#include "window/datafolder.h"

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

namespace window {

QMessageBox::StandardButton TerminalMessages::show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton)
{
    const QByteArray line = QStringLiteral("velunka: %1\n").arg(text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
}

namespace {

enum class Copy { Done, ReadFailed, WriteFailed };

// The table lines of one row file, written as it is read, a block of records
// at a time.
Copy exportRowFile(int rowFile, QIODevice& in, QIODevice& out, store::Fault* fault)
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
        if (filled > 0 &&
            !store::writeAll(out, store::exchangeRows(rowFile, QByteArrayView(block).first(filled)), fault))
            return Copy::WriteFailed;
        if (filled < block.size())
            return Copy::Done;
    }
}

} // namespace

int runExport(const QString& given, const QDir& current, QIODevice& out, Messages& messages)
{
    const FolderChoice choice = chooseDataFolder(given, current);
    const QDir dir(choice.path);
    if (!QFileInfo(choice.path).isDir()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」がありません。何も書き出していません。")
                 .arg(core::displayPath(choice.path)));
        return 1;
    }
    QStringList both;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (store::rowFileNames(dir, i) == store::RowFileNames::Both)
            both.append(store::rowFileName(i));
    }
    if (!both.isEmpty()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("次の行ファイルは、古い形式（Shift-JIS）の名前のものと今の名前のものの両方があります。"
                            "どちらを書き出すか決められないため、何も書き出していません。"
                            "使わない方を別のフォルダーへ移してください: %1")
                 .arg(both.join(QStringLiteral("、"))));
        return 1;
    }
    store::Fault fault;
    auto writeFailed = [&] {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("書き出せませんでした（%1）。書き出しは途中までです。").arg(core::reasonText(fault)));
        return 1;
    };
    if (!store::writeAll(out, store::exchangeHeader(), &fault))
        return writeFailed();
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (store::rowFileNames(dir, i) == store::RowFileNames::None)
            continue; // the window would create it empty: no persons
        QFile file;
        if (!store::openRegularFile(file, store::rowFileNativePath(dir, i), QIODevice::ReadOnly, false, &fault)) {
            tell(messages, QMessageBox::Critical,
                 QStringLiteral("%1 を読めませんでした（%2）。書き出しは途中までです。")
                     .arg(store::rowFileName(i), core::reasonText(fault)));
            return 1;
        }
        switch (exportRowFile(i, file, out, &fault)) {
        case Copy::Done:
            break;
        case Copy::ReadFailed:
            tell(messages, QMessageBox::Critical,
                 QStringLiteral("%1 を読めませんでした（%2）。書き出しは途中までです。")
                     .arg(store::rowFileName(i), core::reasonText(fault)));
            return 1;
        case Copy::WriteFailed:
            return writeFailed();
        }
    }
    return 0;
}

namespace {

// The table to read: standard input for "-".
QIODevice* openTable(const QString& path, QFile& file, QIODevice& standardInput, Messages& messages)
{
    if (path == u"-")
        return &standardInput;
    file.setFileName(path);
    errno = 0;
    if (!QFileInfo(path).isDir() && file.open(QIODevice::ReadOnly))
        return &file;
    const store::Fault fault = QFileInfo(path).isDir() ? store::Fault::system(EISDIR) : store::Fault::lastSystemError();
    tell(messages, QMessageBox::Critical,
         QStringLiteral("表「%1」を読めませんでした（%2）。何も書いていません。")
             .arg(core::displayPath(path), core::reasonText(fault)));
    return nullptr;
}

// Tells what is wrong with the table. True when nothing is.
bool tableReadWell(const store::ExchangeErrors& read, Messages& messages)
{
    if (!read.readError.isNone()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("表を最後まで読めませんでした（%1）。何も書いていません。")
                 .arg(core::reasonText(read.readError)));
        return false;
    }
    if (read.ok())
        return true;
    for (const store::ExchangeError& error : read.errors)
        tell(messages, QMessageBox::Critical, core::exchangeErrorText(error));
    if (read.unlistedLines > 0) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("ほか %1 行にも誤りがあります。表に誤りがあるため、何も書いていません。")
                 .arg(read.unlistedLines));
    } else {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("表に誤りが %1 か所あるため、何も書いていません。").arg(read.errors.size()));
    }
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
            m_files[slot(i)] = std::make_unique<store::ReplacementFile>(dir.filePath(store::rowFileName(i)));
            m_files[slot(i)]->setChange(store::ChangeKind::Import);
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
    QString error() const { return core::reasonText(m_fault); }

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

QString listOrNone(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("なし") : names.join(QStringLiteral("、"));
}

// What a folder that could not be synced after the renames leaves uncertain.
QString mayBeLost(const QStringList& names, const QString& error)
{
    return QStringLiteral("%1 は、停電などがあると表の内容が失われることがあります（%2）。")
        .arg(names.join(QStringLiteral("、")), error);
}

// Puts the ten new row files in place, in order, and tells what each holds
// afterwards. A folder that could not be synced after a rename does not stop
// the others: the file holds the table, only not surely after a power cut.
int commitRowFiles(NewRowFiles& files, const QDir& dir, Messages& messages)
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
        tell(messages, QMessageBox::Critical,
             QStringLiteral("読み込みの記録（%1）を書けませんでした（%2）。何も書いていません。")
                 .arg(QString::fromUtf16(store::kImportNoteName), core::reasonText(noteFault)));
        return 1;
    }
    QStringList replaced;
    QStringList changedWhileSaving;
    QStringList unsynced;
    QString unsyncedError;
    QStringList notKept;
    store::Fault notKeptFault;
    // Told once, after what the import did.
    const auto tellNotKept = qScopeGuard([&] {
        if (!notKept.isEmpty())
            tell(messages, QMessageBox::Warning,
                 QStringLiteral("%1 は元の内容を履歴に残せなかったため（%2）、この読み込みを取り消せません。")
                     .arg(notKept.join(QStringLiteral("、")), core::reasonText(notKeptFault)));
    });
    for (int i = 0; i < store::kRowFileCount; ++i) {
        store::Fault fault;
        store::ReplacementFile& file = files.file(i);
        const bool committed = file.commit(&fault);
        const QString error = core::reasonText(fault);
        if (file.replaced())
            replaced.append(store::rowFileName(i));
        if (file.replaced() && !file.versionNotKept().isNone()) {
            notKept.append(store::rowFileName(i));
            notKeptFault = file.versionNotKept();
        }
        if (file.status() == store::ReplacementFile::Status::ChangedWhileSaving)
            changedWhileSaving.append(store::rowFileName(i));
        if (committed)
            continue;
        if (file.replaced()) {
            unsynced.append(store::rowFileName(i));
            unsyncedError = error;
            continue;
        }
        QStringList unchanged;
        for (int k = i; k < store::kRowFileCount; ++k)
            unchanged.append(store::rowFileName(k));
        QString text =
            QStringLiteral(
                "%1 を書けませんでした（%2）。表の内容になった行ファイルは %3、元のままの行ファイルは %4 です。")
                .arg(store::rowFileName(i), error, listOrNone(replaced), unchanged.join(QStringLiteral("、")));
        if (!unsynced.isEmpty())
            text += u'\n' + mayBeLost(unsynced, unsyncedError);
        text += u'\n' + core::unfinishedImportAdvice();
        tell(messages, QMessageBox::Critical, text);
        return 1;
    }
    // Every row file has its new content; what the renames left uncertain is told below.
    store::dropImportNote(dir);
    if (!changedWhileSaving.isEmpty()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral(
                 "%1 は、置き換えるその瞬間に他のプログラムにも書き込まれました。その書き込みは"
                 "置き換えた前の内容とともに履歴に残っています（velunka history で「読み込み」の変更を確かめ、"
                 "必要なら velunka undo 番号 で戻せます）。")
                 .arg(changedWhileSaving.join(QStringLiteral("、"))));
        return 1;
    }
    if (!unsynced.isEmpty()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」の十の行ファイルを表の内容（%2 人）に置き換えましたが、")
                     .arg(core::displayPath(dir.path()))
                     .arg(files.records()) +
                 mayBeLost(unsynced, unsyncedError));
        return 1;
    }
    tell(messages, QMessageBox::Information,
         QStringLiteral("フォルダー「%1」に十の行ファイル（%2 人）を書きました。")
             .arg(core::displayPath(dir.path()))
             .arg(files.records()));
    return 0;
}

// Why import may not write the row files: each one that holds persons
// (unless forced), that is not a file, or that is there under its old name.
QStringList rowFilesInTheWay(const QDir& dir, bool force)
{
    QStringList inTheWay;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString name = store::rowFileName(i);
        const QFileInfo info(dir.filePath(name));
        const store::RowFileNames names = store::rowFileNames(dir, i);
        if (names == store::RowFileNames::Legacy || names == store::RowFileNames::Both)
            inTheWay.append(name + QStringLiteral("（古い形式の名前のものがあります）"));
        else if (names == store::RowFileNames::Proper && !info.isFile())
            inTheWay.append(name + QStringLiteral("（ファイルではありません）"));
        else if (names == store::RowFileNames::Proper && info.size() > 0 && !force)
            inTheWay.append(name + QStringLiteral("（人物が入っています）"));
    }
    return inTheWay;
}

} // namespace

namespace {

// Import into a folder that is there: lock it, check it, then read the table
// into the ten new row files and put them in place.
int importInto(const QDir& dir, QIODevice& table, bool force, Messages& messages)
{
    const std::unique_ptr<store::FolderLock> lock = lockDataFolder(dir, messages);
    if (!lock)
        return 1;

    // The folder is ours from here on. Temporary files left by a save that
    // was interrupted are cleared at this point, before anything is read.
    store::removeLeftoverTemporaryFiles(dir);

    const QStringList inTheWay = rowFilesInTheWay(dir, force);
    if (!inTheWay.isEmpty()) {
        // What is wrong with the table comes first, so that both are put right at once.
        if (!tableReadWell(store::readExchangeTable(table, [](int, QByteArrayView) { return true; }), messages))
            return 1;
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」の次の行ファイルがあるため、何も書いていません: %2\n"
                            "人物の入った行ファイルを置き換えてよければ --force を付けてください。"
                            "古い形式の名前のものは、先に velunka でフォルダーを開いて名前を直してください。")
                 .arg(core::displayPath(dir.path()), inTheWay.join(QStringLiteral("、"))));
        return 1;
    }

    NewRowFiles files(dir);
    if (!files.open()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("%1 を書き始められませんでした（%2）。何も書いていません。")
                 .arg(files.failedName(), files.error()));
        return 1;
    }
    bool written = true;
    const store::ExchangeErrors read = store::readExchangeTable(
        table, [&](int rowFile, QByteArrayView record) { return written = files.add(rowFile, record); });
    if (!tableReadWell(read, messages))
        return 1; // the new row files go unused
    if (!written || !files.writeRest()) {
        tell(
            messages, QMessageBox::Critical,
            QStringLiteral("%1 を書けませんでした（%2）。何も書いていません。").arg(files.failedName(), files.error()));
        return 1;
    }
    return commitRowFiles(files, dir, messages);
}

} // namespace

int runImport(const CommandLine& line, QIODevice& standardInput, Messages& messages)
{
    QFile tableFile;
    QIODevice* const table = openTable(line.table, tableFile, standardInput, messages);
    if (!table)
        return 1;

    const QDir dir(QDir(line.folder).absolutePath());
    const bool made = !QFileInfo(dir.path()).isDir();
    if (made && !QDir().mkpath(dir.path())) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」を作れませんでした。何も書いていません。")
                 .arg(core::displayPath(dir.path())));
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

} // namespace window

namespace window {

namespace {

// Writes the lines a command prints, or tells why not.
bool printed(QIODevice& out, const QByteArray& lines, Messages& messages)
{
    store::Fault fault;
    if (store::writeAll(out, lines, &fault))
        return true;
    tell(messages, QMessageBox::Critical, QStringLiteral("書き出せませんでした（%1）。").arg(core::reasonText(fault)));
    return false;
}

// The data folder a reading command works on; nothing after telling why.
std::optional<QDir> existingFolder(const QString& given, const QDir& current, Messages& messages)
{
    const FolderChoice choice = chooseDataFolder(given, current);
    if (QFileInfo(choice.path).isDir())
        return QDir(choice.path);
    tell(messages, QMessageBox::Critical,
         QStringLiteral("フォルダー「%1」がありません。").arg(core::displayPath(choice.path)));
    return std::nullopt;
}

// Text from the disk (a name, a file's name) as the terminal is given it. A
// control character (C0, DEL, C1) there would ring the bell, clear the screen
// or retitle the window, so it is written \xHH, as export writes it, and so
// is a byte CP932 does not read; the text is returned as it is when it has
// neither. A backslash stays one: names written with ¥ read back as one.
QString terminalText(const QString& text)
{
    QString shown;
    qsizetype done = 0; // text[0, done) is in shown
    for (qsizetype i = 0, length = 1; i < text.size(); i += length) {
        char32_t code = text[i].unicode();
        length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        if (!control && !text::isEscape(code))
            continue;
        const uint byte = control ? uint(code) : uint(code - text::kEscapeBase);
        shown += QStringView(text).sliced(done, i - done);
        shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        done = i + length;
    }
    if (done == 0)
        return text;
    shown += QStringView(text).sliced(done);
    return shown;
}

QString nameOf(QByteArrayView record)
{
    const store::FieldInfo& namae = store::fieldInfo(store::Field::Namae);
    const QString name = record.size() < namae.width ? QString() : text::decodeTrimmed(record.first(namae.width));
    return name.isEmpty() ? QStringLiteral("（名前なし）") : terminalText(name);
}

QString changeWord(const store::Change& change)
{
    using Shape = store::RecordDifference::Shape;
    switch (change.version.kind) {
    case store::ChangeKind::Insert:
        return QStringLiteral("登録");
    case store::ChangeKind::Remove:
        return QStringLiteral("削除");
    case store::ChangeKind::Replace:
        return QStringLiteral("上書");
    case store::ChangeKind::Import:
        return QStringLiteral("読み込み");
    case store::ChangeKind::Undo:
        return QStringLiteral("取り消し");
    case store::ChangeKind::Sort:
        return QStringLiteral("並べ替え");
    case store::ChangeKind::Other:
        break;
    }
    switch (change.difference.shape) {
    case Shape::Inserted:
        return QStringLiteral("登録");
    case Shape::Removed:
        return QStringLiteral("削除");
    case Shape::Replaced:
        return QStringLiteral("上書");
    case Shape::None:
    case Shape::Many:
        break;
    }
    return QStringLiteral("変更");
}

// A field's text in a record, trimmed, escaped for the terminal and cut
// short where long: "呉の将…".
QString shortFieldText(QByteArrayView record, store::Field field)
{
    constexpr qsizetype kMost = 12;
    const store::FieldInfo& info = store::fieldInfo(field);
    // 著作's own text is its first 60 bytes; the line break and spaces after them are the record's.
    const qsizetype width = field == store::Field::Saku ? 60 : info.width;
    if (record.size() < info.offset + width)
        return QStringLiteral("（なし）");
    const QString text = text::decodeTrimmed(record.sliced(info.offset, width));
    if (text.isEmpty())
        return QStringLiteral("（空）");
    return terminalText(text.size() > kMost ? text.first(kMost) + u'…' : text);
}

// The fields a record replaced changed, old → new: "備考: 呉の将 → 呉の将軍、没年: 219 → 220".
QString changedValues(const store::RecordDifference& d)
{
    QStringList fields;
    for (const store::Field f : store::changedFields(d.before, d.after)) {
        fields.append(QStringLiteral("%1: %2 → %3")
                          .arg(QString::fromUtf16(store::fieldInfo(f).name), shortFieldText(d.before, f),
                               shortFieldText(d.after, f)));
    }
    return fields.join(QStringLiteral("、"));
}

// Whom a change concerns, and for a record replaced which fields changed and how.
QString changeSubject(const store::RecordDifference& d)
{
    using Shape = store::RecordDifference::Shape;
    switch (d.shape) {
    case Shape::Inserted:
        return nameOf(d.after);
    case Shape::Removed:
        return nameOf(d.before);
    case Shape::Replaced: {
        const QString before = nameOf(d.before);
        const QString after = nameOf(d.after);
        const QString who = before == after ? after : QStringLiteral("%1 → %2").arg(before, after);
        return QStringLiteral("%1（%2）").arg(who, changedValues(d));
    }
    case Shape::Many:
        return QStringLiteral("（記録 %1 件が %2 件に）").arg(d.earlierRecords).arg(d.laterRecords);
    case Shape::None:
        break;
    }
    return {};
}

// What a rewrite that did not simply succeed means for an undo.
QString rewriteProblem(const QString& fileName, const store::RewriteResult& r)
{
    switch (r.status) {
    case store::RewriteStatus::Done:
        return {};
    case store::RewriteStatus::ReadFailed:
        return QStringLiteral("%1 を読めませんでした（%2）。何も書いていません。")
            .arg(fileName, core::reasonText(r.fault));
    case store::RewriteStatus::WriteFailed:
        return QStringLiteral("%1 を書けませんでした（%2）。何も書いていません。")
            .arg(fileName, core::reasonText(r.fault));
    case store::RewriteStatus::Changed:
        return QStringLiteral("%1 は、取り消しの間に他のプログラムに変えられました。何も書いていません。")
            .arg(fileName);
    case store::RewriteStatus::OutOfMemory:
        return QStringLiteral("メモリが足りないため、%1 に何も書いていません。").arg(fileName);
    case store::RewriteStatus::NotSynced:
        return QStringLiteral("%1 の変更を取り消しましたが、停電などがあると取り消しが失われることがあります（%2）。")
            .arg(fileName, core::reasonText(r.fault));
    case store::RewriteStatus::ChangedWhileSaving:
        return QStringLiteral("%1 の変更を取り消しましたが、その瞬間に他のプログラムも %1 に書き込みました。"
                              "その書き込みは取り消しの前の内容とともに履歴に残っています"
                              "（velunka history の「取り消し」の変更。velunka undo 番号 で戻せます）。")
            .arg(fileName);
    case store::RewriteStatus::DanglingLink:
        return QStringLiteral("%1 はリンク先のないリンクです。何も書いていません。").arg(fileName);
    case store::RewriteStatus::LinkOutsideFolder:
        return QStringLiteral("%1 はフォルダーの外にあるファイルへのリンクなので書き込みません。").arg(fileName);
    }
    return {};
}

// The sentence added when a change went ahead without its old content kept.
QString cannotBeUndone(const store::Fault& fault)
{
    return QStringLiteral("元の内容を履歴に残せなかったため（%1）、この変更は取り消せません。")
        .arg(core::reasonText(fault));
}

// What an undo did, from the change it made: "王莽を戻しました".
QString undoDeed(const store::Change& undo)
{
    using Shape = store::RecordDifference::Shape;
    const store::RecordDifference& d = undo.difference;
    const QString fileName = store::rowFileName(undo.version.rowFile);
    switch (d.shape) {
    case Shape::Inserted:
        return QStringLiteral("%1を戻しました").arg(nameOf(d.after));
    case Shape::Removed:
        return QStringLiteral("%1を消しました").arg(nameOf(d.before));
    case Shape::Replaced:
        return QStringLiteral("%1を上書の前に戻しました（%2）").arg(nameOf(d.after), changedValues(d));
    case Shape::Many:
        return QStringLiteral("%1 を元に戻しました（記録 %2 件が %3 件に）")
            .arg(fileName)
            .arg(d.earlierRecords)
            .arg(d.laterRecords);
    case Shape::None:
        break;
    }
    return {};
}

// What taking a change back does: "王莽を戻しました" for a 削除.
QString takenBack(const store::Change& change)
{
    using Shape = store::RecordDifference::Shape;
    const store::RecordDifference& d = change.difference;
    switch (d.shape) {
    case Shape::Inserted:
        return QStringLiteral("%1を消しました").arg(nameOf(d.after));
    case Shape::Removed:
        return QStringLiteral("%1を戻しました").arg(nameOf(d.before));
    case Shape::Replaced:
        return QStringLiteral("%1を上書の前に戻しました").arg(nameOf(d.before));
    case Shape::Many:
        return QStringLiteral("%1 を元に戻しました").arg(store::rowFileName(change.version.rowFile));
    case Shape::None:
        break;
    }
    return {};
}

// A line of the history: its number, when, where, what and whom. An undo
// says which change it took back and what it did; a change an undo took
// back says so.
QString historyLine(const store::Change& change, const QList<store::Change>& changes)
{
    QString what = change.version.kind == store::ChangeKind::Undo ? undoDeed(change) : changeSubject(change.difference);
    if (change.version.kind == store::ChangeKind::Sort)
        what = QStringLiteral("（記録 %1 件の並びが変わりました）").arg(change.difference.earlierRecords);
    if (change.version.kind == store::ChangeKind::Undo && change.version.undoes > 0)
        what = QStringLiteral("変更 %1: %2").arg(change.version.undoes).arg(what);
    if (const qint64 by = store::undoneBy(changes, change.version.sequence))
        what += QStringLiteral("（変更 %1 で取り消し済み）").arg(by);
    return QStringLiteral("%1  %2  %3  %4  %5\n")
        .arg(change.version.sequence)
        .arg(change.version.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             store::rowFileName(change.version.rowFile), changeWord(change), what);
}

QString undoText(const store::UndoResult& result, qint64 number)
{
    const store::Change& change = result.change;
    const QString fileName = change.version.rowFile >= 0 ? store::rowFileName(change.version.rowFile) : QString();
    const QString who = changeSubject(change.difference);
    switch (result.status) {
    case store::UndoStatus::Done: {
        QString text = QStringLiteral("変更 %1（%2 の%3 %4）を取り消しました: %5。")
                           .arg(QString::number(number), fileName, changeWord(change), who, takenBack(change));
        if (!result.rewrite.notKept.isNone())
            text += cannotBeUndone(result.rewrite.notKept);
        return text;
    }
    case store::UndoStatus::NoSuchChange:
        return QStringLiteral("番号 %1 の変更は履歴にありません。velunka history で番号を確かめてください。")
            .arg(number);
    case store::UndoStatus::RecordChanged:
        return QStringLiteral("%1 の%2 %3 は取り消せません。この人物の記録はその後に変わったか、なくなっています。"
                              "何も書いていません。")
            .arg(fileName, changeWord(change), who);
    case store::UndoStatus::AlreadyThere:
        return QStringLiteral("%1 の%2 %3 は取り消せません。この人物はもう %1 にいます。何も書いていません。")
            .arg(fileName, changeWord(change), who);
    case store::UndoStatus::AlreadyUndone:
        return QStringLiteral("変更 %1（%2 の%3 %4）は、変更 %5 で取り消し済みです。何も書いていません。"
                              "もう一度その変更のとおりにするには、velunka undo %5 で取り消しを取り消してください。")
            .arg(QString::number(number), fileName, changeWord(change), who, QString::number(result.undoneBy));
    case store::UndoStatus::FileChanged:
        return QStringLiteral("%1 の%2 %3 は取り消せません。%1 はその後にまた変わっています。何も書いていません。")
            .arg(fileName, changeWord(change), who);
    case store::UndoStatus::ReadFailed:
        return QStringLiteral("履歴を読めませんでした（%1）。何も書いていません。").arg(core::reasonText(result.fault));
    case store::UndoStatus::Rewrite:
        return rewriteProblem(fileName, result.rewrite);
    }
    return {};
}

} // namespace

int runHistory(const QString& given, const QDir& current, QIODevice& out, Messages& messages)
{
    const std::optional<QDir> dir = existingFolder(given, current, messages);
    if (!dir)
        return 1;
    const store::ChangeList list = store::listChanges(*dir);
    QByteArray lines;
    for (const store::Change& change : list.changes)
        lines += historyLine(change, list.changes).toUtf8();
    if (!printed(out, lines, messages))
        return 1;
    if (!list.ok()) {
        // A history that cannot be read is never shown as an empty one.
        tell(messages, QMessageBox::Critical,
             QStringLiteral("%1 を読めませんでした（%2）。%3")
                 .arg(core::displayPath(list.failedPath), core::reasonText(list.fault),
                      list.changes.isEmpty() ? QStringLiteral("履歴を示せません。")
                                             : QStringLiteral("履歴は途中までです。")));
        return 1;
    }
    if (list.changes.isEmpty())
        tell(messages, QMessageBox::Information,
             QStringLiteral("フォルダー「%1」の履歴には変更がありません。").arg(core::displayPath(dir->path())));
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

std::optional<HeldFolder> holdFolder(const QString& given, const QDir& current, Messages& messages)
{
    const std::optional<QDir> dir = existingFolder(given, current, messages);
    if (!dir)
        return std::nullopt;
    std::unique_ptr<store::FolderLock> lock = lockDataFolder(*dir, messages);
    if (!lock)
        return std::nullopt;
    store::removeLeftoverTemporaryFiles(*dir);
    return HeldFolder{*dir, std::move(lock)};
}

} // namespace

int runUndo(const CommandLine& line, const QDir& current, Messages& messages)
{
    const std::optional<HeldFolder> held = holdFolder(line.folder, current, messages);
    if (!held)
        return 1;
    const store::UndoResult result = store::undoChange(held->dir, line.change);
    // An unfinished import this undo took back is over.
    store::Fault noteFault;
    if (!store::readImportNote(held->dir, &noteFault) && noteFault.isNone())
        store::dropImportNote(held->dir);
    const bool done = result.status == store::UndoStatus::Done;
    tell(messages, done ? QMessageBox::Information : QMessageBox::Critical, undoText(result, line.change));
    return done ? 0 : 1;
}

namespace {

// Why a row file could not be sorted; it holds what it held.
QString sortProblem(const QString& fileName, const store::RewriteResult& r)
{
    switch (r.status) {
    case store::RewriteStatus::ReadFailed:
        return QStringLiteral("%1 を読めませんでした（%2）。").arg(fileName, core::reasonText(r.fault));
    case store::RewriteStatus::Changed:
        return QStringLiteral("%1 は、並べ替えの間に他のプログラムに変えられました。").arg(fileName);
    case store::RewriteStatus::OutOfMemory:
        return QStringLiteral("メモリが足りないため、%1 を並べ替えられませんでした。").arg(fileName);
    case store::RewriteStatus::DanglingLink:
        return QStringLiteral("%1 はリンク先のないリンクです。").arg(fileName);
    case store::RewriteStatus::LinkOutsideFolder:
        return QStringLiteral("%1 はフォルダーの外にあるファイルへのリンクなので書き込みません。").arg(fileName);
    case store::RewriteStatus::Done:
    case store::RewriteStatus::WriteFailed:
    case store::RewriteStatus::NotSynced:
    case store::RewriteStatus::ChangedWhileSaving:
        break;
    }
    return QStringLiteral("%1 を書けませんでした（%2）。").arg(fileName, core::reasonText(r.fault));
}

} // namespace

int runSort(const CommandLine& line, const QDir& current, Messages& messages)
{
    const std::optional<HeldFolder> held = holdFolder(line.folder, current, messages);
    if (!held)
        return 1;
    const QDir& dir = held->dir;
    QList<int> rows = line.rows;
    if (rows.isEmpty()) {
        for (int i = 0; i < store::kRowFileCount; ++i)
            rows.append(i);
    }
    QStringList named;
    QStringList oldNames;
    for (const int i : rows) {
        named.append(store::rowFileName(i));
        const store::RowFileNames names = store::rowFileNames(dir, i);
        if (names == store::RowFileNames::Legacy || names == store::RowFileNames::Both)
            oldNames.append(store::rowFileName(i));
    }
    if (!oldNames.isEmpty()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("次の行ファイルは古い形式（Shift-JIS）の名前のものがあるため、何も並べ替えていません: %1\n"
                            "先に velunka でフォルダーを開いて名前を直してください。")
                 .arg(oldNames.join(QStringLiteral("、"))));
        return 1;
    }
    QStringList sorted;
    QStringList unsynced;
    QString unsyncedError;
    QStringList changedWhileSaving;
    QStringList notKept;
    store::Fault notKeptFault;
    // What a sort that went ahead left in doubt, told after what it did.
    const auto doubts = [&] {
        QStringList said;
        if (!unsynced.isEmpty())
            said.append(QStringLiteral("%1 は、停電などがあると元の順に戻ることがあります（%2）。")
                            .arg(unsynced.join(QStringLiteral("、")), unsyncedError));
        if (!changedWhileSaving.isEmpty())
            said.append(QStringLiteral("%1 は、並べ替えるその瞬間に他のプログラムにも書き込まれました。その書き込みは"
                                       "並べ替えの前の内容とともに履歴に残っています（velunka history で「並べ替え」の"
                                       "変更を確かめ、必要なら velunka undo 番号 で戻せます）。")
                            .arg(changedWhileSaving.join(QStringLiteral("、"))));
        if (!notKept.isEmpty())
            said.append(QStringLiteral("%1 は元の順を履歴に残せなかったため（%2）、この並べ替えを取り消せません。")
                            .arg(notKept.join(QStringLiteral("、")), core::reasonText(notKeptFault)));
        return said;
    };
    for (const int i : rows) {
        const QString name = store::rowFileName(i);
        const store::SortResult result = store::sortRowFile(dir.filePath(name));
        if (result.inOrder)
            continue;
        const store::RewriteResult& r = result.rewrite;
        if (r.status == store::RewriteStatus::NotSynced) {
            unsynced.append(name);
            unsyncedError = core::reasonText(r.fault);
        } else if (r.status == store::RewriteStatus::ChangedWhileSaving) {
            changedWhileSaving.append(name);
        } else if (r.status != store::RewriteStatus::Done) {
            // Nothing was written to it, and the row files after it are not looked at.
            const QString left = sorted.isEmpty()
                                     ? QStringLiteral("どの行ファイルも元のままです。")
                                     : QStringLiteral("並べ替えた行ファイルは %1 で、ほかの行ファイルは元のままです。")
                                           .arg(sorted.join(QStringLiteral("、")));
            tell(messages, QMessageBox::Critical, (QStringList{sortProblem(name, r) + left} + doubts()).join(u'\n'));
            return 1;
        }
        sorted.append(name);
        if (!r.notKept.isNone()) {
            notKept.append(name);
            notKeptFault = r.notKept;
        }
    }
    const QString folder = core::displayPath(dir.path());
    if (sorted.isEmpty()) {
        tell(messages, QMessageBox::Information,
             line.rows.isEmpty()
                 ? QStringLiteral(
                       "フォルダー「%1」の行ファイルは、どれも読みと名前の順に並んでいます。何も書いていません。")
                       .arg(folder)
                 : QStringLiteral("フォルダー「%1」の %2 は、読みと名前の順に並んでいます。何も書いていません。")
                       .arg(folder, named.join(QStringLiteral("、"))));
        return 0;
    }
    QString text = QStringLiteral("フォルダー「%1」の %2 を読みと名前の順に並べ替えました。")
                       .arg(folder, sorted.join(QStringLiteral("、")));
    if (sorted.size() < rows.size())
        text += QStringLiteral("ほかは順に並んでいました。");
    if (notKept.size() < sorted.size())
        text += QStringLiteral("元の順には velunka undo で戻せます（番号は velunka history で確かめてください）。");
    const QStringList said = doubts();
    const bool sure = unsynced.isEmpty() && changedWhileSaving.isEmpty();
    tell(messages, sure ? QMessageBox::Information : QMessageBox::Critical, (QStringList{text} + said).join(u'\n'));
    return sure ? 0 : 1;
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
    const QString name = terminalText(f.name);
    QStringList fields; // the fields told of, as the name is
    qsizetype textSize = name.size() + reason.size();
    for (const QString& field : f.texts) {
        fields.append(terminalText(field));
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

int runCheck(const QString& given, const QDir& current, QIODevice& out, Messages& messages)
{
    const std::optional<QDir> dir = existingFolder(given, current, messages);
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
                written = printed(out, lines, messages);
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
    if (!written || !printed(out, lines, messages))
        return 1;
    if (!any)
        tell(messages, QMessageBox::Information,
             QStringLiteral("フォルダー「%1」に問題は見つかりませんでした。").arg(core::displayPath(dir->path())));
    return any ? 1 : 0;
}

} // namespace window
