#include "window/commands.h"

#include "store/exchange.h"
#include "store/legacynames.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "store/safefile.h"
#include "window/commandline.h"
#include "window/datafolder.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <memory>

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
             QStringLiteral("フォルダー「%1」がありません。何も書き出していません。").arg(displayPath(choice.path)));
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
             QStringLiteral("書き出せませんでした（%1）。書き出しは途中までです。").arg(reasonText(fault)));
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
                     .arg(store::rowFileName(i), reasonText(fault)));
            return 1;
        }
        switch (exportRowFile(i, file, out, &fault)) {
        case Copy::Done:
            break;
        case Copy::ReadFailed:
            tell(messages, QMessageBox::Critical,
                 QStringLiteral("%1 を読めませんでした（%2）。書き出しは途中までです。")
                     .arg(store::rowFileName(i), reasonText(fault)));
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
             .arg(displayPath(path), reasonText(fault)));
    return nullptr;
}

// Tells what is wrong with the table. True when nothing is.
bool tableReadWell(const store::ExchangeErrors& read, Messages& messages)
{
    if (!read.readError.isNone()) {
        tell(
            messages, QMessageBox::Critical,
            QStringLiteral("表を最後まで読めませんでした（%1）。何も書いていません。").arg(reasonText(read.readError)));
        return false;
    }
    if (read.ok())
        return true;
    for (const store::ExchangeError& error : read.errors)
        tell(messages, QMessageBox::Critical, exchangeErrorText(error));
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
        for (int i = 0; i < store::kRowFileCount; ++i)
            m_files[slot(i)] = std::make_unique<store::ReplacementFile>(dir.filePath(store::rowFileName(i)));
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
    QString error() const { return reasonText(m_fault); }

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
    QStringList replaced;
    QStringList unsynced;
    QString unsyncedError;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        store::Fault fault;
        store::ReplacementFile& file = files.file(i);
        const bool committed = file.commit(&fault);
        const QString error = reasonText(fault);
        if (file.replaced())
            replaced.append(store::rowFileName(i));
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
        tell(messages, QMessageBox::Critical, text);
        return 1;
    }
    if (!unsynced.isEmpty()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」の十の行ファイルを表の内容（%2 人）に置き換えましたが、")
                     .arg(displayPath(dir.path()))
                     .arg(files.records()) +
                 mayBeLost(unsynced, unsyncedError));
        return 1;
    }
    tell(messages, QMessageBox::Information,
         QStringLiteral("フォルダー「%1」に十の行ファイル（%2 人）を書きました。")
             .arg(displayPath(dir.path()))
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
                 .arg(displayPath(dir.path()), inTheWay.join(QStringLiteral("、"))));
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
             QStringLiteral("フォルダー「%1」を作れませんでした。何も書いていません。").arg(displayPath(dir.path())));
        return 1;
    }
    const int code = importInto(dir, *table, line.force, messages);
    // A folder made for a table that was not imported goes again.
    if (made && code != 0)
        QDir().rmdir(dir.path());
    return code;
}

} // namespace window
