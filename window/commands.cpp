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

#include <cstdio>

namespace window {

QMessageBox::StandardButton TerminalMessages::show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                                   QMessageBox::StandardButtons buttons)
{
    const QByteArray line = QStringLiteral("velunka: %1\n").arg(text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
}

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool writeAll(QIODevice& out, const QByteArray& bytes)
{
    return out.write(bytes) == bytes.size();
}

} // namespace

int runExport(const QString& given, const QDir& current, QIODevice& out, Messages& messages)
{
    const FolderChoice choice = chooseDataFolder(given, current);
    const QDir dir(choice.path);
    if (!QFileInfo(choice.path).isDir()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」がありません。何も書き出していません。").arg(shown(choice.path)));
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
    auto writeFailed = [&] {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("書き出せませんでした（%1）。書き出しは途中までです。").arg(out.errorString()));
        return 1;
    };
    if (!writeAll(out, store::exchangeHeader()))
        return writeFailed();
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (store::rowFileNames(dir, i) == store::RowFileNames::None)
            continue; // the window would create it empty: no persons
        QString error;
        const std::optional<QByteArray> bytes = store::readRegularFile(store::rowFileNativePath(dir, i), &error);
        if (!bytes) {
            tell(messages, QMessageBox::Critical,
                 QStringLiteral("%1 を読めませんでした（%2）。書き出しは途中までです。")
                     .arg(store::rowFileName(i), error));
            return 1;
        }
        if (!writeAll(out, store::exchangeRows(i, *bytes)))
            return writeFailed();
    }
    return 0;
}

namespace {

std::optional<QByteArray> readTable(const QString& path, QIODevice& standardInput, Messages& messages)
{
    if (path == u"-")
        return standardInput.readAll();
    QFile file(path);
    if (!QFileInfo(path).isDir() && file.open(QIODevice::ReadOnly))
        return file.readAll();
    tell(messages, QMessageBox::Critical,
         QStringLiteral("表「%1」を読めませんでした（%2）。何も書いていません。")
             .arg(shown(path), QFileInfo(path).isDir() ? QStringLiteral("フォルダーです") : file.errorString()));
    return std::nullopt;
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

int runImport(const CommandLine& line, QIODevice& standardInput, Messages& messages)
{
    const std::optional<QByteArray> table = readTable(line.table, standardInput, messages);
    if (!table)
        return 1;
    const store::ExchangeImport imported = store::readExchangeTable(*table);
    if (!imported.ok()) {
        for (const store::ExchangeError& error : imported.errors)
            tell(messages, QMessageBox::Critical, error.text());
        tell(messages, QMessageBox::Critical,
             QStringLiteral("表に誤りが %1 か所あるため、何も書いていません。").arg(imported.errors.size()));
        return 1;
    }

    const QDir dir(QDir(line.folder).absolutePath());
    if (!QFileInfo(dir.path()).isDir() && !QDir().mkpath(dir.path())) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」を作れませんでした。何も書いていません。").arg(shown(dir.path())));
        return 1;
    }
    const std::unique_ptr<store::FolderLock> lock = lockDataFolder(dir, messages);
    if (!lock)
        return 1;

    // The folder is ours from here on. Temporary files left by a save that
    // was interrupted are cleared at this point, before anything is read.
    store::removeLeftoverTemporaryFiles(dir);

    const QStringList inTheWay = rowFilesInTheWay(dir, line.force);
    if (!inTheWay.isEmpty()) {
        tell(messages, QMessageBox::Critical,
             QStringLiteral("フォルダー「%1」の次の行ファイルがあるため、何も書いていません: %2\n"
                            "人物の入った行ファイルを置き換えてよければ --force を付けてください。"
                            "古い形式の名前のものは、先に velunka でフォルダーを開いて名前を直してください。")
                 .arg(shown(dir.path()), inTheWay.join(QStringLiteral("、"))));
        return 1;
    }

    QStringList written;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        QString error;
        const QString name = store::rowFileName(i);
        store::ReplacementFile::Status status = store::ReplacementFile::Status::Done;
        if (!store::replaceRowFile(dir.filePath(name), imported.files[static_cast<size_t>(i)], &error, &status)) {
            if (status == store::ReplacementFile::Status::DanglingLink)
                error = QStringLiteral("リンク先のないリンクです");
            else if (status == store::ReplacementFile::Status::LinkOutsideFolder)
                error = QStringLiteral("フォルダーの外にあるファイルへのリンクなので書き込みません");
            tell(
                messages, QMessageBox::Critical,
                QStringLiteral("%1 を書けませんでした（%2）。この行ファイルとその後の行ファイルは元のままです。"
                               "書いたもの: %3")
                    .arg(name, error, written.isEmpty() ? QStringLiteral("なし") : written.join(QStringLiteral("、"))));
            return 1;
        }
        written.append(name);
    }
    qsizetype persons = 0;
    for (const QByteArray& file : imported.files)
        persons += (file.size() + store::kRecordSize - 1) / store::kRecordSize;
    tell(messages, QMessageBox::Information,
         QStringLiteral("フォルダー「%1」に十の行ファイル（%2 人）を書きました。").arg(shown(dir.path())).arg(persons));
    return 0;
}

} // namespace window
