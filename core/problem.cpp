#include "core/problem.h"

#include "text/cp932.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace core {

const QString kProgramTitle = QStringLiteral("Velunka");

namespace {

// A character shown in a message: itself, or its code where it has no glyph
// of its own (half of a surrogate pair).
QString characterText(char32_t c)
{
    if (text::isEscape(c))
        return unreadableByteText(c);
    if (c >= 0xD800 && c <= 0xDFFF)
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(&c, 1);
}

QString cardRefusedText(const edit::CardProblem& card)
{
    const QString name = edit::fieldLabel(card.field);
    if (card.unencodable != 0)
        return QStringLiteral("%1に保存できない文字「%2」があります。").arg(name, characterText(card.unencodable));
    return name + QStringLiteral("が長過ぎます。");
}

QString notFoundText(search::SearchMode mode)
{
    switch (mode) {
    case search::SearchMode::Reading:
    case search::SearchMode::Name:
        return QStringLiteral("その名前の人物は見つかりません。");
    case search::SearchMode::Kani:
        return QStringLiteral("その官位の人物は見つかりません。");
    default:
        return QStringLiteral("その語句は見つかりません。");
    }
}

// The system's errno in words, for the causes a user can do something about.
QString systemReasonText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("ディスクに空きがありません");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量が割り当ての上限に達しています");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスする権限がありません");
    case EROFS:
        return QStringLiteral("読み取り専用の場所なので書き込めません");
    case ENOENT:
        return QStringLiteral("ファイルかフォルダーが見つかりません");
    case EIO:
        return QStringLiteral("ディスクの読み書きでエラーが起きました（入出力エラー）");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダーです");
    case ENOTDIR:
        return QStringLiteral("途中にフォルダーでないものがあります");
    case ELOOP:
        return QStringLiteral("シンボリックリンクがループしているか、多すぎます");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます");
    case ENOMEM:
        return QStringLiteral("メモリが足りません");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ほかのプログラムが使用中です");
    case EEXIST:
        return QStringLiteral("同じ名前のものが既にあります");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます");
    case EXDEV:
        return QStringLiteral("別のディスクをまたいでは移せません");
    case ESTALE:
        return QStringLiteral("ネットワーク上のファイルが使えなくなりました");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("その装置がありません");
    case EAGAIN:
        return QStringLiteral("今は使えません。少し待ってからやり直してください");
    case EINVAL:
        return QStringLiteral("このファイルシステムではできない操作です");
    default:
        return QStringLiteral("システムのエラーです（エラー番号 %1）").arg(error);
    }
}

bool isNoRoom(const store::Fault& fault)
{
    return fault.kind == store::Fault::Kind::System && (fault.error == ENOSPC || fault.error == EDQUOT);
}

// An empty file is all the lock needs: no room for it is no room for any new
// file, because the disk's space or its file entries (df -i) are used up.
QString folderReadOnlyText(const QString& folder, const store::Fault& fault)
{
    const QString why =
        fault == store::Fault::system(ENOSPC)
            ? QStringLiteral("ディスクの容量か、作れるファイルの数を使い切っていて、新しいファイルを作れません")
            : reasonText(fault);
    QString text = QStringLiteral("フォルダー「%1」には書き込めないため（%2）、読み取り専用で開きました。\n"
                                  "人物の一覧・カード・検索は使えますが、登録・上書・削除はできません。")
                       .arg(displayPath(folder), why);
    if (isNoRoom(fault))
        text += QStringLiteral("\nディスクに空きを作ってから起動し直すと、書き込めるようになります。");
    return text;
}

// What another program wrote went into the file this save replaced. A kept
// version is that very file (a hard link to it), or a copy made just before.
QString changedWhileSavingText(const QString& fileName, const store::Fault& notKept)
{
    const QString what = QStringLiteral("「%1」は書き換えましたが、ちょうどそのときにほかのプログラムも、"
                                        "置き換える前のファイルに書き込みました。")
                             .arg(fileName);
    if (!notKept.isNone())
        return what + QStringLiteral(
                          "そのファイルを履歴に残せなかったため（%1）、そのプログラムの変更は失われたかもしれません。")
                          .arg(reasonText(notKept));
    return what + QStringLiteral(
                      "そのファイルは履歴に残してあるので、書き込まれたものは velunka history で確かめ、"
                      "velunka undo 番号 で取り戻せます（履歴のファイルはフォルダーの .velunka-history にあります）。");
}

} // namespace

namespace {

QString exchangeMessage(const store::ExchangeError& error)
{
    using What = store::ExchangeError::What;
    switch (error.what) {
    case What::EmptyTable:
        return QStringLiteral("表が空です（0 バイト）。一行目に見出し、その後に一行に一人を書いた"
                              "表を渡してください（velunka export が書き出す形です）。");
    case What::NoHeader:
        return QStringLiteral("見出しの行がありません。");
    case What::WrongHeader:
        return QStringLiteral("見出しの行が違います。見出しは次の項目名をタブで区切った一行です"
                              "（最後の 行ファイル は省けます）: %1")
            .arg(error.quoted);
    case What::CrInside:
        return QStringLiteral("行の途中に CR があります。改行が CR だけの表（古い Mac の形式）は、"
                              "全体が一つの行に見えます。改行を LF か CR LF にして保存し直してください。");
    case What::LineTooLong:
        return QStringLiteral("行が長すぎます（%1 バイトを超えています）。一行に一人を書いてください。")
            .arg(error.limit);
    case What::NotUtf8:
        return QStringLiteral("UTF-8 として読めない文字があります。表は UTF-8 で保存してください。");
    case What::UnclosedQuote:
        return QStringLiteral("「\"」で始まる項目が行の終わりまでに閉じていません。"
                              "項目の中の改行は \\n と書いてください。");
    case What::TextAfterQuote:
        return QStringLiteral("「\"」で囲んだ項目の後に、タブでなく「%1」があります。"
                              "項目の中の「\"」は「\"\"」と二つ重ねて書いてください。")
            .arg(error.quoted);
    case What::WrongCellCount:
        return QStringLiteral("項目が %1 個あります（見出しでは %2 個）。").arg(error.size).arg(error.limit);
    case What::NotInCp932:
        return QStringLiteral("「%1」は Shift-JIS（CP932）にない文字です。").arg(error.quoted);
    case What::TextAfterEnd:
        return QStringLiteral("\\. の後には何も書けません。");
    case What::SecondSakuMark:
        return QStringLiteral("\\| は一つしか書けません。");
    case What::SakuMarkElsewhere:
        return QStringLiteral("\\| は著作の項目でだけ使えます。");
    case What::UnknownEscape:
        return QStringLiteral("「%1」は使えないエスケープです（使えるのは \\n \\\\ \\xHH \\| \\. です）。")
            .arg(error.quoted);
    case What::TooLong:
        return QStringLiteral("長すぎます（%1 バイト。入るのは %2 バイトまでです）。").arg(error.size).arg(error.limit);
    case What::SakuTailTooLong:
        return QStringLiteral("\\| の後が長すぎます（%1 バイト。入るのは %2 バイトまでです）。")
            .arg(error.size)
            .arg(error.limit);
    case What::CellAfterEnd:
        return QStringLiteral("\\. で終わった後の項目は空にしてください。");
    case What::UnknownRowFile:
        return QStringLiteral("「%1」は十の行ファイルのどれでもありません。").arg(error.quoted);
    case What::NoRowFileForReading:
        return QStringLiteral("読み「%1」からは行ファイルが決まりません。行ファイルの列に書いてください。")
            .arg(error.quoted);
    case What::RowFileEnded:
        return QStringLiteral("%1 は %2 行目の \\. で終わっています。").arg(error.quoted).arg(error.size);
    }
    return {};
}

} // namespace

bool isUnwritable(const store::Fault& fault)
{
    if (fault.kind != store::Fault::Kind::System)
        return false;
    switch (fault.error) {
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOSPC:
    case EDQUOT:
        return true;
    default:
        return false;
    }
}

QString unreadableByteText(char32_t escape)
{
    return QStringLiteral("読み取れないバイト %1")
        .arg(QStringLiteral("%1").arg(uint(escape - text::kEscapeBase), 2, 16, QLatin1Char('0')).toUpper());
}

QString exchangeErrorText(const store::ExchangeError& error)
{
    const QString message = exchangeMessage(error);
    if (error.line <= 0)
        return message;
    if (error.field.isEmpty())
        return QStringLiteral("%1 行目: %2").arg(error.line).arg(message);
    return QStringLiteral("%1 行目（%2）: %3").arg(error.line).arg(error.field, message);
}

QString displayPath(const QString& path)
{
    const QString absolute = QDir::toNativeSeparators(QDir(path).absolutePath());
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (absolute == home || absolute.startsWith(home + QDir::separator()))
        return u'~' + absolute.mid(home.size());
    return absolute;
}

QString reasonText(const store::Fault& fault)
{
    switch (fault.kind) {
    case store::Fault::Kind::None:
        return {};
    case store::Fault::Kind::System:
        return systemReasonText(fault.error);
    case store::Fault::Kind::NotRegularFile:
        return QStringLiteral("通常のファイルではありません");
    case store::Fault::Kind::DanglingLink:
        return QStringLiteral("リンク先のないリンクです");
    case store::Fault::Kind::LinkOutsideFolder:
        return QStringLiteral("データフォルダーの外にあるファイルへのリンクなので、書き込みません");
    case store::Fault::Kind::BadRecordSize:
        return QStringLiteral("新しい記録が %1 バイトではありません").arg(store::kRecordSize);
    case store::Fault::Kind::NotAFolder:
        return QStringLiteral("フォルダーではありません");
    case store::Fault::Kind::LinkToOwnFile:
        return QStringLiteral(
            "Velunka 自身の別のファイル（ロック、ほかの行ファイル、履歴など）へのリンクなので、たどりません");
    }
    return {};
}

QString Problem::title() const
{
    switch (kind) {
    case Kind::EmptyName:
    case Kind::NotSynced:
    case Kind::ChangedWhileSaving:
    case Kind::NotKept:
    case Kind::FolderHeld:
    case Kind::HeldAtCommand:
    case Kind::LockNotAFile:
    case Kind::LockFailed:
    case Kind::FolderNotMade:
    case Kind::NotAFolder:
    case Kind::NoFolder:
    case Kind::SampleNotSeeded:
    case Kind::FolderReadOnly:
        return kProgramTitle;
    case Kind::SearchLeftOut:
    case Kind::NothingFound:
    case Kind::ReadingRefused:
    case Kind::SearchOutOfMemory:
        return QStringLiteral("検索");
    default:
        return QStringLiteral("エラー");
    }
}

Problem::Severity Problem::severity() const
{
    switch (kind) {
    case Kind::NothingFound:
    case Kind::ReadingRefused:
        return Severity::Information;
    case Kind::EmptyName:
    case Kind::CardRefused:
    case Kind::NotSynced:
    case Kind::ChangedWhileSaving:
    case Kind::NotKept:
    case Kind::SearchLeftOut:
    case Kind::SearchOutOfMemory:
    case Kind::FolderHeld:
        return Severity::Warning;
    case Kind::FolderReadOnly: // a disk that is full is a problem; a CD is not
        return isNoRoom(fault) ? Severity::Warning : Severity::Information;
    default:
        return Severity::Critical;
    }
}

QString Problem::text() const
{
    QString message;
    switch (kind) {
    case Kind::CardRefused:
        return cardRefusedText(card);
    case Kind::EmptyName:
        return QStringLiteral("名前が記入されていません。");
    case Kind::NothingFound:
        return notFoundText(mode);
    case Kind::ReadingRefused:
        return QStringLiteral("入力文字が不正です。\n"
                              "読み検索では、読みの最初の一文字をかなで書いてください。");
    case Kind::SearchOutOfMemory:
        return QStringLiteral("メモリが足りないため、検索できませんでした。");
    case Kind::SearchLeftOut:
        message = QStringLiteral("次の行ファイルは読み込めなかったため、検索から除きました。");
        for (const LeftOut& file : leftOut)
            message += QStringLiteral("\n「%1」（%2）").arg(file.fileName, reasonText(file.fault));
        return message;
    case Kind::FolderHeld:
        return QStringLiteral("フォルダー「%1」は、ほかの Velunka で既に開いています。\n"
                              "そちらのウィンドウを使ってください。この Velunka はファイルに触れずに終わります。")
            .arg(displayPath(fileName));
    case Kind::HeldAtCommand:
        return QStringLiteral("フォルダー「%1」は、ほかの Velunka で開いているため、ファイルには何も書いていません。\n"
                              "そのウィンドウを閉じてから（ウィンドウのない Velunka なら、それが終わってから）、"
                              "このコマンドをもう一度実行してください。")
            .arg(displayPath(fileName));
    case Kind::LockNotAFile:
        return QStringLiteral("「%1」は、フォルダーを一つの Velunka だけが開くための印のファイルですが、"
                              "ふつうのファイルではありません（シンボリックリンク、フォルダー、FIFO など）。"
                              "そのため、フォルダーを開けません。\n"
                              "それを取り除いてから起動し直してください。")
            .arg(QDir::toNativeSeparators(fileName));
    case Kind::LockFailed:
        return QStringLiteral("フォルダー「%1」に印のファイル「%2」を作れないため、開けません（%3）。")
            .arg(displayPath(QFileInfo(fileName).path()), QFileInfo(fileName).fileName(), reasonText(fault));
    case Kind::FolderNotMade:
        return QStringLiteral("データフォルダー「%1」を作れませんでした。\n"
                              "ホームフォルダーに書き込めるか、空きがあるかを確かめてください。")
            .arg(displayPath(fileName));
    case Kind::NotAFolder:
        return QStringLiteral("「%1」はフォルダーではありません。\nデータのフォルダーを指定してください。")
            .arg(displayPath(fileName));
    case Kind::NoFolder:
        return QStringLiteral("フォルダー「%1」がありません。\n名前を確かめて、もう一度起動してください。")
            .arg(displayPath(fileName));
    case Kind::SampleNotSeeded:
        return QStringLiteral("データフォルダー「%1」にサンプルの人物を入れられませんでした（%2: %3）。\n"
                              "空きがあるかを確かめて、もう一度起動してください。")
            .arg(displayPath(fileName), leftOut.value(0).fileName, reasonText(leftOut.value(0).fault));
    case Kind::FolderReadOnly:
        return folderReadOnlyText(fileName, fault);
    case Kind::Unreadable:
        message = QStringLiteral("「%1」を読み込めませんでした。").arg(fileName);
        break;
    case Kind::Unsaveable:
        message = QStringLiteral("「%1」を保存できませんでした。").arg(fileName);
        break;
    case Kind::Changed:
        message = QStringLiteral("「%1」は、カードを表示した後にほかのプログラムで書き換えられています。"
                                 "何も書き込まずに、名前の一覧を読み込み直しました。")
                      .arg(fileName);
        break;
    case Kind::ListOutdated:
        message = QStringLiteral("「%1」は、名前の一覧を読み込んだ後にほかのプログラムで書き換えられています。"
                                 "名前の一覧を読み込み直しました。もう一度選んでください。")
                      .arg(fileName);
        break;
    case Kind::ResultOutdated:
        message = QStringLiteral("「%1」は、検索した後にほかのプログラムで書き換えられています。"
                                 "もう一度検索してください。")
                      .arg(fileName);
        break;
    case Kind::NotSynced:
        message = QStringLiteral("「%1」は書き換えましたが、ディスクに確実に書き込まれたかを確かめられませんでした。"
                                 "停電などがあると、この変更は失われるかもしれません。")
                      .arg(fileName);
        break;
    case Kind::ChangedWhileSaving:
        return changedWhileSavingText(fileName, fault);
    case Kind::NotKept:
        return QStringLiteral("「%1」は書き換えましたが、元の内容を履歴に残せませんでした（%2）。"
                              "この変更は velunka undo で取り消せません。")
            .arg(fileName, reasonText(fault));
    case Kind::DanglingLink:
        message = QStringLiteral("「%1」はリンク先のないリンクです。リンク先にファイルを作ることはしないので、"
                                 "何も書き込んでいません。")
                      .arg(fileName);
        break;
    case Kind::LinkOutsideFolder:
        message = QStringLiteral("「%1」はデータフォルダーの外にあるファイルへのリンクです。"
                                 "このプログラムはそのファイルには書き込みません。何も書き込んでいません。")
                      .arg(fileName);
        break;
    case Kind::OutOfMemory:
        message =
            QStringLiteral("メモリが足りないため、「%1」を扱えませんでした。何も書き込んでいません。").arg(fileName);
        break;
    }
    if (!fault.isNone())
        message += QStringLiteral("\n（%1）").arg(reasonText(fault));
    return message;
}

QString unfinishedImportText(const store::UnfinishedImport& unfinished)
{
    const QString separator = QStringLiteral("、");
    QString text = QStringLiteral("読み込み（velunka import）が途中で止まっています。表の内容になった行ファイルは %1、"
                                  "元のままの行ファイルは %2 です。")
                       .arg(unfinished.fromTable.join(separator), unfinished.old.join(separator));
    if (!unfinished.changedSince.isEmpty())
        text += QStringLiteral("%1 はその後に変わっています。").arg(unfinished.changedSince.join(separator));
    return text + unfinishedImportAdvice();
}

QString unfinishedImportAdvice()
{
    return QStringLiteral("元に戻すには velunka history で「読み込み」の変更の番号を確かめて velunka undo 番号 を、"
                          "読み込みを終えるには同じ表でもう一度 velunka import --force を実行してください。");
}

} // namespace core
