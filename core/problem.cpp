/*
 * Turns a Problem into what the user is shown: a title, a severity and the text. Problem::text()
 * first asks commandText(), which picks the wording of the command named by the problem's work
 * (import, undo, sort, export, html, history, check). Only when that gives an empty string does it
 * fall back to the window's own wording, chosen by kind. reasonText() and systemReasonText() put a
 * store::Fault or an errno into words for every message. problemOf() turns the outcome of a row
 * file rewrite into a Problem, and displayPath() shortens paths under the home folder.
 */
#include "core/problem.h"

#include "core/changetexts.h"
#include "text/cp932.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace core {

// The title of every message about starting up, the folder, its lock, or what a save left
// uncertain; see Problem::title().
const QString kProgramTitle = QStringLiteral("Velunka");

namespace {

// A character shown in a message: itself, or its code where it has no glyph
// of its own (half of a surrogate pair).
QString characterText(char32_t c)
{
    // An escape code point stands for a byte CP932 could not read, so it is named as that byte and
    // not shown as a character.
    if (text::isEscape(c))
        return unreadableByteText(c);
    // A lone surrogate cannot be shown by itself, so it is named by its code in four uppercase hex
    // digits: 0xD83D gives "U+D83D".
    if (c >= 0xD800 && c <= 0xDFFF)
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    // Any other code point is shown as the one character it is.
    return QString::fromUcs4(&c, 1);
}

// Puts each line on a line of its own, behind a leading line break, so the list follows the
// sentence it is appended to. An empty list adds nothing.
QString bulleted(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += QStringLiteral("\n・") + line;
    return text;
}

// Builds up to three paragraphs, one for files renamed, one for files left alone because both
// names exist, and one for renames that failed. Each appears only when its list has entries. They
// are joined by blank lines under a heading that names the folder.
QString legacyNamesText(const QString& folder, const store::LegacyNameReport& report)
{
    QStringList paragraphs;
    if (!report.renamed.isEmpty()) {
        paragraphs.append(QStringLiteral("古い形式（Shift-JIS）の名前だった次の行ファイルを、今の名前に直しました。"
                                         "中の人物はそのままです。") +
                          bulleted(report.renamed));
    }
    if (!report.bothNames.isEmpty()) {
        paragraphs.append(
            QStringLiteral("次の行ファイルは、古い形式（Shift-JIS）の名前のものと今の名前のものの両方があるため、"
                           "どちらにも手を付けていません。今の名前の方を開きます。") +
            bulleted(report.bothNames) +
            QStringLiteral("\n古い名前の方を使うには、Velunka を終えてから今の名前の方を別のフォルダーへ移し、"
                           "もう一度起動してください。"));
    }
    QStringList failures;
    // Each failed rename reads "name: reason", and the reason comes from the errno stored with it.
    for (const store::LegacyNameReport::Failure& failure : report.failed)
        failures.append(failure.name + QStringLiteral(": ") + reasonText(store::Fault::system(failure.error)));
    if (!report.failed.isEmpty()) {
        paragraphs.append(QStringLiteral("古い形式（Shift-JIS）の名前の次の行ファイルは、名前を直せませんでした。"
                                         "この行ファイルの人物は表示されません。") +
                          bulleted(failures));
    }
    return QStringLiteral("フォルダー「%1」\n\n").arg(displayPath(folder)) + paragraphs.join(QStringLiteral("\n\n"));
}

// A nonzero unencodable means the field holds a character that cannot be saved, and the message
// names that character. Zero means the field was refused for its length.
QString cardRefusedText(const edit::CardProblem& card)
{
    const QString name = edit::fieldLabel(card.field);
    if (card.unencodable != 0)
        return QStringLiteral("%1に保存できない文字「%2」があります。").arg(name, characterText(card.unencodable));
    return name + QStringLiteral("が長過ぎます。");
}

// Reading and name searches share one wording, and the kani search has its own. Every other mode
// is told that the phrase was not found.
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
    // Only the causes a user can act on get words of their own. Any other errno falls to the
    // default, which still gives its number.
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

// Only a System fault can mean no room. Both a full disk (ENOSPC) and a used-up quota (EDQUOT)
// count.
bool isNoRoom(const store::Fault& fault)
{
    return fault.kind == store::Fault::Kind::System && (fault.error == ENOSPC || fault.error == EDQUOT);
}

// An empty file is all the lock needs: no room for it is no room for any new
// file, because the disk's space or its file entries (df -i) are used up.
QString folderReadOnlyText(const QString& folder, const store::Fault& fault)
{
    // Only a plain ENOSPC gets the wording about space or file entries being used up. EDQUOT and
    // every other fault take the general reason.
    const QString why =
        fault == store::Fault::system(ENOSPC)
            ? QStringLiteral("ディスクの容量か、作れるファイルの数を使い切っていて、新しいファイルを作れません")
            : reasonText(fault);
    QString text = QStringLiteral("フォルダー「%1」には書き込めないため（%2）、読み取り専用で開きました。\n"
                                  "人物の一覧・カード・検索は使えますが、登録・上書・削除はできません。")
                       .arg(displayPath(folder), why);
    // The advice to free space and start again is added only when the fault is no room, not for a
    // read-only medium or missing permission.
    if (isNoRoom(fault))
        text += QStringLiteral("\nディスクに空きを作ってから起動し直すと、書き込めるようになります。");
    return text;
}

// What another program wrote went into the file this save replaced. A kept
// version is that very file (a hard link to it), or a copy made just before.
QString changedWhileSavingText(const QString& fileName, const store::Fault& notKept)
{
    // With notKept empty, the replaced file is in the history, and the message tells how to look
    // at it and bring it back. Otherwise it gives the reason it could not be kept and says the
    // other program's change may be lost.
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

// The fields of ExchangeError are reused per case. In WrongCellCount, size is the count of cells
// found and limit the count in the header. In RowFileEnded, quoted is the row file and size the
// line number. In TooLong, size and limit are the byte counts.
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

namespace {

QString listed(const QStringList& names)
{
    return names.join(QStringLiteral("、"));
}

// An empty list is named as none and not left blank. ImportStopped relies on this when no row file
// was replaced yet.
QString listOrNone(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("なし") : listed(names);
}

// What a folder that could not be synced after an import's renames leaves uncertain.
QString mayBeLost(const Problem::Files& files)
{
    return QStringLiteral("%1 は、停電などがあると表の内容が失われることがあります（%2）。")
        .arg(listed(files.names), reasonText(files.fault));
}

// The sentence added when a change went ahead without its old content kept.
QString cannotBeUndone(const store::Fault& fault)
{
    return QStringLiteral("元の内容を履歴に残せなかったため（%1）、この変更は取り消せません。").arg(reasonText(fault));
}

// HoldsPersons breaks out of the switch, so it and any value the switch does not name get the
// wording for a row file that has persons in it.
QString inTheWayText(const std::pair<QString, Problem::InTheWay>& file)
{
    switch (file.second) {
    case Problem::InTheWay::OldName:
        return file.first + QStringLiteral("（古い形式の名前のものがあります）");
    case Problem::InTheWay::NotAFile:
        return file.first + QStringLiteral("（ファイルではありません）");
    case Problem::InTheWay::HoldsPersons:
        break;
    }
    return file.first + QStringLiteral("（人物が入っています）");
}

// What a sort that went ahead left in doubt, a line each.
QStringList sortDoubts(const Problem& p)
{
    // Each list that is not empty adds one line: sorts that may revert after a power loss, files
    // another program wrote while they were being sorted, and files whose old order is not in the
    // history. No doubts give an empty list.
    QStringList said;
    if (!p.unsynced.names.isEmpty())
        said.append(QStringLiteral("%1 は、停電などがあると元の順に戻ることがあります（%2）。")
                        .arg(listed(p.unsynced.names), reasonText(p.unsynced.fault)));
    if (!p.changedWhileSaving.names.isEmpty())
        said.append(QStringLiteral("%1 は、並べ替えるその瞬間に他のプログラムにも書き込まれました。その書き込みは"
                                   "並べ替えの前の内容とともに履歴に残っています（velunka history で「並べ替え」の"
                                   "変更を確かめ、必要なら velunka undo 番号 で戻せます）。")
                        .arg(listed(p.changedWhileSaving.names)));
    if (!p.notKept.names.isEmpty())
        said.append(QStringLiteral("%1 は元の順を履歴に残せなかったため（%2）、この並べ替えを取り消せません。")
                        .arg(listed(p.notKept.names), reasonText(p.notKept.fault)));
    return said;
}

// Why a row file could not be sorted; it holds what it held.
QString sortProblemText(const Problem& p)
{
    // Kinds the switch does not name, Unsaveable among them, are told as a failed write, with the
    // fault's reason.
    const QString& fileName = p.fileName;
    switch (p.kind) {
    case Problem::Kind::Unreadable:
        return QStringLiteral("%1 を読めませんでした（%2）。").arg(fileName, reasonText(p.fault));
    case Problem::Kind::Changed:
        return QStringLiteral("%1 は、並べ替えの間に他のプログラムに変えられました。").arg(fileName);
    case Problem::Kind::OutOfMemory:
        return QStringLiteral("メモリが足りないため、%1 を並べ替えられませんでした。").arg(fileName);
    case Problem::Kind::DanglingLink:
        return QStringLiteral("%1 はリンク先のないリンクです。").arg(fileName);
    case Problem::Kind::LinkOutsideFolder:
        return QStringLiteral("%1 はフォルダーの外にあるファイルへのリンクなので書き込みません。").arg(fileName);
    default:
        break;
    }
    return QStringLiteral("%1 を書けませんでした（%2）。").arg(fileName, reasonText(p.fault));
}

QString sortText(const Problem& p)
{
    // For sort, fileName holds the folder's path, not a row file's name.
    const QString folder = displayPath(p.fileName);
    QString text;
    switch (p.kind) {
    case Problem::Kind::NoFolder:
        return QStringLiteral("フォルダー「%1」がありません。").arg(folder);
    case Problem::Kind::OldNames:
        return QStringLiteral(
                   "次の行ファイルは古い形式（Shift-JIS）の名前のものがあるため、何も並べ替えていません: %1\n"
                   "先に velunka でフォルダーを開いて名前を直してください。")
            .arg(listed(p.names));
    case Problem::Kind::InOrder:
        if (p.names.isEmpty())
            return QStringLiteral(
                       "フォルダー「%1」の行ファイルは、どれも読みと名前の順に並んでいます。何も書いていません。")
                .arg(folder);
        return QStringLiteral("フォルダー「%1」の %2 は、読みと名前の順に並んでいます。何も書いていません。")
            .arg(folder, listed(p.names));
    case Problem::Kind::SortDone:
        text = QStringLiteral("フォルダー「%1」の %2 を読みと名前の順に並べ替えました。").arg(folder, listed(p.names));
        // number is the count of row files looked at. With 3 sorted of 10, the message adds that
        // the rest were already in order. With 10 of 10 it adds nothing.
        if (p.names.size() < p.number)
            text += QStringLiteral("ほかは順に並んでいました。");
        // The hint about undo appears only when at least one sorted file had its old order kept.
        // If 3 were sorted and 1 not kept, it appears; if all 3 were not kept, it does not.
        if (p.notKept.names.size() < p.names.size())
            text += QStringLiteral("元の順には velunka undo で戻せます（番号は velunka history で確かめてください）。");
        break;
    default:
        // A row file that could not be sorted; the row files after it are not looked at.
        text = sortProblemText(p) +
               (p.names.isEmpty() ? QStringLiteral("どの行ファイルも元のままです。")
                                  : QStringLiteral("並べ替えた行ファイルは %1 で、ほかの行ファイルは元のままです。")
                                        .arg(listed(p.names)));
        break;
    }
    // The doubts follow on lines of their own. NoFolder, OldNames and InOrder return before this
    // point, so they never carry them.
    return (QStringList{text} + sortDoubts(p)).join(u'\n');
}

QString undoText(const Problem& p)
{
    const store::Change& change = p.change;
    const QString& fileName = p.fileName;
    const QString number = QString::number(p.number);
    // Every undo message names the person from the change's record difference, even a message that
    // does not use that name.
    const QString who = changeSubject(change.difference);
    switch (p.kind) {
    case Problem::Kind::UndoDone: {
        QString text = QStringLiteral("変更 %1（%2 の%3 %4）を取り消しました: %5。")
                           .arg(number, fileName, changeWord(change), who, takenBack(change));
        // A fault on a finished undo means the file before the undo was not kept, so this undo in
        // its turn cannot be taken back.
        if (!p.fault.isNone())
            text += cannotBeUndone(p.fault);
        return text;
    }
    case Problem::Kind::NoSuchChange:
        return QStringLiteral("番号 %1 の変更は履歴にありません。velunka history で番号を確かめてください。")
            .arg(number);
    case Problem::Kind::RecordChanged:
        return QStringLiteral("%1 の%2 %3 は取り消せません。この人物の記録はその後に変わったか、なくなっています。"
                              "何も書いていません。")
            .arg(fileName, changeWord(change), who);
    case Problem::Kind::AlreadyThere:
        return QStringLiteral("%1 の%2 %3 は取り消せません。この人物はもう %1 にいます。何も書いていません。")
            .arg(fileName, changeWord(change), who);
    case Problem::Kind::AlreadyUndone:
        // undoneBy is the number of the undo that already took this change back. The advice names
        // it as the change to undo next.
        return QStringLiteral("変更 %1（%2 の%3 %4）は、変更 %5 で取り消し済みです。何も書いていません。"
                              "もう一度その変更のとおりにするには、velunka undo %5 で取り消しを取り消してください。")
            .arg(number, fileName, changeWord(change), who, QString::number(p.undoneBy));
    case Problem::Kind::FileChanged:
        return QStringLiteral("%1 の%2 %3 は取り消せません。%1 はその後にまた変わっています。何も書いていません。")
            .arg(fileName, changeWord(change), who);
    case Problem::Kind::HistoryUnreadable:
        return QStringLiteral("履歴を読めませんでした（%1）。何も書いていません。").arg(reasonText(p.fault));
    case Problem::Kind::NoFolder:
        return QStringLiteral("フォルダー「%1」がありません。").arg(displayPath(fileName));
    case Problem::Kind::Unreadable:
        return QStringLiteral("%1 を読めませんでした（%2）。何も書いていません。").arg(fileName, reasonText(p.fault));
    case Problem::Kind::Unsaveable:
        return QStringLiteral("%1 を書けませんでした（%2）。何も書いていません。").arg(fileName, reasonText(p.fault));
    case Problem::Kind::Changed:
        return QStringLiteral("%1 は、取り消しの間に他のプログラムに変えられました。何も書いていません。")
            .arg(fileName);
    case Problem::Kind::OutOfMemory:
        return QStringLiteral("メモリが足りないため、%1 に何も書いていません。").arg(fileName);
    case Problem::Kind::NotSynced:
        return QStringLiteral("%1 の変更を取り消しましたが、停電などがあると取り消しが失われることがあります（%2）。")
            .arg(fileName, reasonText(p.fault));
    case Problem::Kind::ChangedWhileSaving:
        return QStringLiteral("%1 の変更を取り消しましたが、その瞬間に他のプログラムも %1 に書き込みました。"
                              "その書き込みは取り消しの前の内容とともに履歴に残っています"
                              "（velunka history の「取り消し」の変更。velunka undo 番号 で戻せます）。")
            .arg(fileName);
    case Problem::Kind::DanglingLink:
        return QStringLiteral("%1 はリンク先のないリンクです。何も書いていません。").arg(fileName);
    case Problem::Kind::LinkOutsideFolder:
        return QStringLiteral("%1 はフォルダーの外にあるファイルへのリンクなので書き込みません。").arg(fileName);
    // An empty string lets Problem::text() word the kind the way the window does.
    default:
        return {};
    }
}

QString importText(const Problem& p)
{
    // fileName is the folder for most import kinds. For ImportNotStarted, Unsaveable and
    // ImportStopped it is a row file's name, and it is shown as it is.
    const QString folder = displayPath(p.fileName);
    switch (p.kind) {
    case Problem::Kind::TableUnreadable:
        return QStringLiteral("表「%1」を読めませんでした（%2）。何も書いていません。")
            .arg(folder, reasonText(p.fault));
    case Problem::Kind::TableReadFailed:
        return QStringLiteral("表を最後まで読めませんでした（%1）。何も書いていません。").arg(reasonText(p.fault));
    case Problem::Kind::TableLine:
        return exchangeErrorText(p.tableError);
    case Problem::Kind::TableMoreErrors:
        // number counts the lines with errors beyond those already reported line by line.
        return QStringLiteral("ほか %1 行にも誤りがあります。表に誤りがあるため、何も書いていません。").arg(p.number);
    case Problem::Kind::TableErrors:
        return QStringLiteral("表に誤りが %1 か所あるため、何も書いていません。").arg(p.number);
    case Problem::Kind::FolderNotMade:
        return QStringLiteral("フォルダー「%1」を作れませんでした。何も書いていません。").arg(folder);
    case Problem::Kind::RowFilesInTheWay: {
        QStringList files;
        for (const auto& file : p.inTheWay)
            files.append(inTheWayText(file));
        return QStringLiteral("フォルダー「%1」の次の行ファイルがあるため、何も書いていません: %2\n"
                              "人物の入った行ファイルを置き換えてよければ --force を付けてください。"
                              "古い形式の名前のものは、先に velunka でフォルダーを開いて名前を直してください。")
            .arg(folder, listed(files));
    }
    case Problem::Kind::ImportNotStarted:
        return QStringLiteral("%1 を書き始められませんでした（%2）。何も書いていません。")
            .arg(p.fileName, reasonText(p.fault));
    case Problem::Kind::Unsaveable:
        return QStringLiteral("%1 を書けませんでした（%2）。何も書いていません。").arg(p.fileName, reasonText(p.fault));
    case Problem::Kind::ImportNoteNotWritten:
        return QStringLiteral("読み込みの記録（%1）を書けませんでした（%2）。何も書いていません。")
            .arg(QString::fromUtf16(store::kImportNoteName), reasonText(p.fault));
    case Problem::Kind::NotKept:
        return QStringLiteral("%1 は元の内容を履歴に残せなかったため（%2）、この読み込みを取り消せません。")
            .arg(listed(p.notKept.names), reasonText(p.notKept.fault));
    // names lists the row files that now hold the table, and others those left as they were. The
    // advice on finishing or undoing the import always follows.
    case Problem::Kind::ImportStopped: {
        QString text =
            QStringLiteral(
                "%1 を書けませんでした（%2）。表の内容になった行ファイルは %3、元のままの行ファイルは %4 です。")
                .arg(p.fileName, reasonText(p.fault), listOrNone(p.names), listed(p.others));
        if (!p.unsynced.names.isEmpty())
            text += u'\n' + mayBeLost(p.unsynced);
        return text + u'\n' + unfinishedImportAdvice();
    }
    case Problem::Kind::ChangedWhileSaving:
        return QStringLiteral(
                   "%1 は、置き換えるその瞬間に他のプログラムにも書き込まれました。その書き込みは"
                   "置き換えた前の内容とともに履歴に残っています（velunka history で「読み込み」の変更を確かめ、"
                   "必要なら velunka undo 番号 で戻せます）。")
            .arg(listed(p.changedWhileSaving.names));
    case Problem::Kind::NotSynced:
        // The sentence is left open here, and mayBeLost() completes it with the files and the
        // reason.
        return QStringLiteral("フォルダー「%1」の十の行ファイルを表の内容（%2 人）に置き換えましたが、")
                   .arg(folder)
                   .arg(p.number) +
               mayBeLost(p.unsynced);
    case Problem::Kind::ImportDone:
        return QStringLiteral("フォルダー「%1」に十の行ファイル（%2 人）を書きました。").arg(folder).arg(p.number);
    default:
        return {};
    }
}

// What html says. Written to a file, a page that could not be finished is
// not there: the file keeps what it held.
QString htmlText(const Problem& p)
{
    const QString folder = displayPath(p.fileName);
    switch (p.kind) {
    case Problem::Kind::NoFolder:
        return QStringLiteral("フォルダー「%1」がありません。何も書き出していません。").arg(folder);
    case Problem::Kind::BothNames:
        return QStringLiteral("次の行ファイルは、古い形式（Shift-JIS）の名前のものと今の名前のものの両方があります。"
                              "どちらを書き出すか決められないため、何も書き出していません。"
                              "使わない方を別のフォルダーへ移してください: %1")
            .arg(listed(p.names));
    case Problem::Kind::OutputUnopenable:
        return QStringLiteral("「%1」に書けません（%2）。何も書き出していません。").arg(folder, reasonText(p.fault));
    case Problem::Kind::OutputIsOwnFile:
        return QStringLiteral("「%1」は、このデータフォルダーの Velunka 自身のファイルなので、ページで置き換えません。"
                              "何も書き出していません。")
            .arg(folder);
    // An empty fileName means the page went to standard output and stopped part way. With a file
    // name, that file was not written.
    case Problem::Kind::OutputFailed:
        if (p.fileName.isEmpty())
            return QStringLiteral("書き出せませんでした（%1）。書き出しは途中までです。").arg(reasonText(p.fault));
        return QStringLiteral("「%1」に書けませんでした（%2）。ページは書いていません。")
            .arg(folder, reasonText(p.fault));
    case Problem::Kind::NotSynced:
        return QStringLiteral("「%1」にページを書きましたが、停電などがあると失われることがあります（%2）。")
            .arg(folder, reasonText(p.fault));
    case Problem::Kind::Unreadable:
        // With no names the output was standard output, left part way. Otherwise names.front() is
        // the output file, which was not written.
        if (p.names.isEmpty())
            return QStringLiteral("%1 を読めませんでした（%2）。書き出しは途中までです。")
                .arg(p.fileName, reasonText(p.fault));
        return QStringLiteral("%1 を読めませんでした（%2）。「%3」は書いていません。")
            .arg(p.fileName, reasonText(p.fault), displayPath(p.names.front()));
    default:
        return {};
    }
}

// What a command says, in its own terms; empty for a problem the window
// words the same way.
QString commandText(const Problem& p)
{
    const QString folder = displayPath(p.fileName);
    // Window and Start break out of the switch, so the result is empty and Problem::text() words
    // the kind itself.
    switch (p.work) {
    case Problem::Work::Window:
    case Problem::Work::Start:
        break;
    case Problem::Work::Import:
        return importText(p);
    case Problem::Work::Undo:
        return undoText(p);
    case Problem::Work::Sort:
        return sortText(p);
    case Problem::Work::Export:
        // Export words NoFolder and BothNames as html does, but an OutputFailed here always means
        // the output stopped part way.
        switch (p.kind) {
        case Problem::Kind::NoFolder:
            return QStringLiteral("フォルダー「%1」がありません。何も書き出していません。").arg(folder);
        case Problem::Kind::BothNames:
            return QStringLiteral(
                       "次の行ファイルは、古い形式（Shift-JIS）の名前のものと今の名前のものの両方があります。"
                       "どちらを書き出すか決められないため、何も書き出していません。"
                       "使わない方を別のフォルダーへ移してください: %1")
                .arg(listed(p.names));
        case Problem::Kind::OutputFailed:
            return QStringLiteral("書き出せませんでした（%1）。書き出しは途中までです。").arg(reasonText(p.fault));
        case Problem::Kind::Unreadable:
            return QStringLiteral("%1 を読めませんでした（%2）。書き出しは途中までです。")
                .arg(p.fileName, reasonText(p.fault));
        default:
            return {};
        }
    case Problem::Work::Html:
        return htmlText(p);
    case Problem::Work::History:
    case Problem::Work::Check:
        switch (p.kind) {
        case Problem::Kind::NoFolder:
            return QStringLiteral("フォルダー「%1」がありません。").arg(folder);
        case Problem::Kind::OutputFailed:
            return QStringLiteral("書き出せませんでした（%1）。").arg(reasonText(p.fault));
        case Problem::Kind::HistoryUnreadable:
            // number 0 means no change was read before the failure, so no history can be shown.
            // Otherwise the history shown stops part way.
            return QStringLiteral("%1 を読めませんでした（%2）。%3")
                .arg(folder, reasonText(p.fault),
                     p.number == 0 ? QStringLiteral("履歴を示せません。") : QStringLiteral("履歴は途中までです。"));
        case Problem::Kind::NoChanges:
            return QStringLiteral("フォルダー「%1」の履歴には変更がありません。").arg(folder);
        case Problem::Kind::NoFindings:
            return QStringLiteral("フォルダー「%1」に問題は見つかりませんでした。").arg(folder);
        default:
            return {};
        }
    }
    return {};
}

} // namespace

// Besides a read-only place and missing permission, no room (ENOSPC, EDQUOT) counts too: if even
// the empty lock file cannot be made, nothing could be saved. Faults of any kind other than System
// never count.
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
    // The byte is the escape minus kEscapeBase, in two uppercase hex digits: kEscapeBase + 0xA0 is
    // shown as "A0".
    return QStringLiteral("読み取れないバイト %1")
        .arg(QStringLiteral("%1").arg(uint(escape - text::kEscapeBase), 2, 16, QLatin1Char('0')).toUpper());
}

QString exchangeErrorText(const store::ExchangeError& error)
{
    const QString message = exchangeMessage(error);
    // A line of 0 or less belongs to the table as a whole, such as an empty table, so no line
    // number comes before the message.
    if (error.line <= 0)
        return message;
    if (error.field.isEmpty())
        return QStringLiteral("%1 行目: %2").arg(error.line).arg(message);
    return QStringLiteral("%1 行目（%2）: %3").arg(error.line).arg(error.field, message);
}

// The path is made absolute first. The home prefix becomes "~" only on a whole folder name. With
// home /home/u, /home/u/data gives "~/data" and /home/u gives "~", but /home/user is left as it
// is.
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
    // None gives an empty string. Problem::text() appends a reason only when the fault is not
    // None.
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
    // Search kinds get the search title, and every kind not listed, failed saves and reads among
    // them, gets the error title.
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
    case Kind::ColourNotSaved:
    case Kind::LegacyNames:
    case Kind::ImportUnfinished:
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
    case Kind::ImportDone:
    case Kind::NoChanges:
    case Kind::UndoDone:
    case Kind::SortDone:
    case Kind::InOrder:
    case Kind::NoFindings:
        return Severity::Information;
    case Kind::EmptyName:
    case Kind::CardRefused:
    case Kind::NotSynced:
    case Kind::ChangedWhileSaving:
    case Kind::NotKept:
    case Kind::SearchLeftOut:
    case Kind::SearchOutOfMemory:
    case Kind::FolderHeld:
    case Kind::ImportUnfinished:
    case Kind::ColourNotSaved:
        return Severity::Warning;
    case Kind::LegacyNames:
        // The report is information only when every old name was put right. Files left alone
        // because both names exist, or renames that failed, make it a warning.
        return legacy.bothNames.isEmpty() && legacy.failed.isEmpty() ? Severity::Information : Severity::Warning;
    case Kind::FolderReadOnly: // a disk that is full is a problem; a CD is not
        return isNoRoom(fault) ? Severity::Warning : Severity::Information;
    default:
        return Severity::Critical;
    }
}

QString Problem::text() const
{
    // The command's wording takes precedence over the window's. An Unsaveable with work Import
    // gets the import wording, while one from the window gets the one below.
    if (const QString said = commandText(*this); !said.isEmpty())
        return said;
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
    case Kind::ColourNotSaved:
        return QStringLiteral("背景色を「%1」に保存できませんでした（%2）。")
            .arg(QDir::toNativeSeparators(fileName), reasonText(fault));
    case Kind::LegacyNames:
        return legacyNamesText(fileName, legacy);
    case Kind::ImportUnfinished:
        return unfinishedImportText(unfinished);
    case Kind::StandardOutput:
        return QStringLiteral("標準出力に書けません。");
    case Kind::WindowPartMissing:
        return QStringLiteral("ウィンドウを開く部品を読み込めません（%1）。\nインストールし直してください。")
            .arg(fileName);
    case Kind::BothNames:
    case Kind::OutputFailed:
    case Kind::OutputUnopenable:
    case Kind::OutputIsOwnFile:
    case Kind::TableUnreadable:
    case Kind::TableReadFailed:
    case Kind::TableLine:
    case Kind::TableErrors:
    case Kind::TableMoreErrors:
    case Kind::RowFilesInTheWay:
    case Kind::ImportNotStarted:
    case Kind::ImportNoteNotWritten:
    case Kind::ImportStopped:
    case Kind::ImportDone:
    case Kind::NoChanges:
    case Kind::HistoryUnreadable:
    case Kind::UndoDone:
    case Kind::NoSuchChange:
    case Kind::RecordChanged:
    case Kind::AlreadyThere:
    case Kind::AlreadyUndone:
    case Kind::FileChanged:
    case Kind::OldNames:
    case Kind::SortDone:
    case Kind::InOrder:
    case Kind::NoFindings:
        return {}; // a command's own, worded above
    // The kinds that break rather than return get the fault's reason on a line of its own, after
    // the switch.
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

std::optional<Problem> problemOf(const store::RewriteResult& result, const QString& fileName, Problem::Work work)
{
    // Every problem made here carries the rewritten file's name and the work it came from, so
    // commandText() can choose the command's wording.
    const auto problem = [&](Problem::Kind kind, store::Fault fault = {}) {
        Problem p{kind, fileName, fault};
        p.work = work;
        return p;
    };
    switch (result.status) {
    case store::RewriteStatus::Done:
        // A save that was done still reports when the replaced file could not be kept in the
        // history, because that change cannot be undone.
        if (!result.notKept.isNone())
            return problem(Problem::Kind::NotKept, result.notKept);
        return std::nullopt;
    case store::RewriteStatus::ReadFailed:
        return problem(Problem::Kind::Unreadable, result.fault);
    case store::RewriteStatus::WriteFailed:
        return problem(Problem::Kind::Unsaveable, result.fault);
    case store::RewriteStatus::Changed:
        return problem(Problem::Kind::Changed);
    case store::RewriteStatus::OutOfMemory:
        return problem(Problem::Kind::OutOfMemory);
    case store::RewriteStatus::NotSynced:
        return problem(Problem::Kind::NotSynced, result.fault);
    case store::RewriteStatus::ChangedWhileSaving:
        // The fault passed here is notKept, not fault, because changedWhileSavingText() picks its
        // wording by whether the replaced file was kept.
        return problem(Problem::Kind::ChangedWhileSaving, result.notKept);
    case store::RewriteStatus::DanglingLink:
        return problem(Problem::Kind::DanglingLink);
    case store::RewriteStatus::LinkOutsideFolder:
        return problem(Problem::Kind::LinkOutsideFolder);
    }
    Q_UNREACHABLE();
}

QString unfinishedImportText(const store::UnfinishedImport& unfinished)
{
    const QString separator = QStringLiteral("、");
    QString text = QStringLiteral("読み込み（velunka import）が途中で止まっています。表の内容になった行ファイルは %1、"
                                  "元のままの行ファイルは %2 です。")
                       .arg(unfinished.fromTable.join(separator), unfinished.old.join(separator));
    // The sentence about row files changed since the import stopped appears only when there are
    // any.
    if (!unfinished.changedSince.isEmpty())
        text += QStringLiteral("%1 はその後に変わっています。").arg(unfinished.changedSince.join(separator));
    return text + unfinishedImportAdvice();
}

QString unfinishedImportAdvice()
{
    // The history number is looked up by the user; the undo command takes it, or the same table is
    // imported again with --force.
    return QStringLiteral("元に戻すには velunka history で「読み込み」の変更の番号を確かめて velunka undo 番号 を、"
                          "読み込みを終えるには同じ表でもう一度 velunka import --force を実行してください。");
}

} // namespace core
