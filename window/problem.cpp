/*
 * Turns every Problem into a message box's title, severity and text, in Japanese. It also turns
 * file faults and errno values into the reason that those messages end with. Problem::text picks a
 * sentence by kind. The card, search and empty-name kinds return at once. The file kinds break out
 * of the switch and then append the fault's reason in brackets on a new line. displayPath gives
 * the form of a path that messages and the window title show.
 */
#include "window/problem.h"

#include "text/cp932.h"

#include <QDir>

#include <cerrno>

namespace window {

// Defined here and used by title() for the name and save-doubt kinds.
const QString kProgramTitle = QStringLiteral("Velunka");

namespace {

// A character shown in a message: itself, or its code where it has no glyph
// of its own (half of a surrogate pair).
QString characterText(char32_t c)
{
    // A byte that was no character when the record was read (see text/cp932.h).
    if (text::isEscape(c))
        return QStringLiteral("読み取れないバイト %1")
            .arg(uint(c - text::kEscapeBase), 2, 16, QLatin1Char('0'))
            .toUpper();
    // A lone surrogate half cannot be shown as a character, so it is shown as its code: 0xD83D
    // gives "U+D83D". The toUpper calls only change the hex digits. For example, an escape for
    // byte 0x81 reads "読み取れないバイト 81".
    if (c >= 0xD800 && c <= 0xDFFF)
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    // Any other code point becomes one character, which takes two UTF-16 units above U+FFFF.
    return QString::fromUcs4(&c, 1);
}

QString cardRefusedText(const edit::CardProblem& card)
{
    const QString name = edit::fieldLabel(card.field);
    // A non-zero unencodable names the character that caused the refusal. Zero means the field's
    // length caused it.
    if (card.unencodable != 0)
        return QStringLiteral("%1に保存できない文字「%2」があります。").arg(name, characterText(card.unencodable));
    return name + QStringLiteral("が長過ぎます。");
}

QString notFoundText(search::SearchMode mode)
{
    // Reading and Name share the person sentence, Kani has its own, and every other mode gets the
    // phrase sentence.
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
    // An errno not listed here falls to the default, which shows the number itself.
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

} // namespace

QString displayPath(const QString& path)
{
    // The path is made absolute against the current folder and given native separators, so that it
    // compares with home in the same form.
    const QString absolute = QDir::toNativeSeparators(QDir(path).absolutePath());
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    // The separator is appended so that a sibling is not taken for a folder inside home. With home
    // "/home/a", "/home/a/data" becomes "~/data", "/home/a" becomes "~", and "/home/ab/x" stays as
    // it is.
    if (absolute == home || absolute.startsWith(home + QDir::separator()))
        return u'~' + absolute.mid(home.size());
    return absolute;
}

QString reasonText(const store::Fault& fault)
{
    // None gives an empty reason. The return after the switch covers a value outside the
    // enumerators, since the switch has no default.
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
    }
    return {};
}

QString Problem::title() const
{
    // Name and save-doubt kinds carry the program's name, search kinds carry 検索, and the rest
    // carry エラー.
    switch (kind) {
    case Kind::EmptyName:
    case Kind::NotSynced:
    case Kind::ChangedWhileSaving:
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
    // Only a search that found nothing and a refused reading are informational. Every kind not
    // listed here is critical.
    switch (kind) {
    case Kind::NothingFound:
    case Kind::ReadingRefused:
        return Severity::Information;
    case Kind::EmptyName:
    case Kind::CardRefused:
    case Kind::NotSynced:
    case Kind::ChangedWhileSaving:
    case Kind::SearchLeftOut:
    case Kind::SearchOutOfMemory:
        return Severity::Warning;
    default:
        return Severity::Critical;
    }
}

QString Problem::text() const
{
    // Filled only by the kinds that break out of the switch. The kinds that return early never get
    // the fault's reason.
    QString message;
    switch (kind) {
    case Kind::CardRefused:
        return cardRefusedText(card);
    case Kind::EmptyName:
        return QStringLiteral("名前が記入されていません。");
    case Kind::NothingFound:
        return notFoundText(mode);
    case Kind::ReadingRefused:
        return QStringLiteral("入力文字が不正です。");
    case Kind::SearchOutOfMemory:
        return QStringLiteral("メモリが足りないため、検索できませんでした。");
    case Kind::SearchLeftOut:
        message = QStringLiteral("次の行ファイルは読み込めなかったため、検索から除きました。");
        // One line per left-out file, each with its own fault's reason rather than the Problem's
        // fault.
        for (const LeftOut& file : leftOut)
            message += QStringLiteral("\n「%1」（%2）").arg(file.fileName, reasonText(file.fault));
        return message;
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
        message = QStringLiteral(
                      "「%1」は書き換えましたが、ちょうどそのときにほかのプログラムもこのファイルに書き込みました。"
                      "そのプログラムの変更は失われたかもしれません。")
                      .arg(fileName);
        break;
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
    // A None fault adds nothing, so the message then ends with its sentence.
    if (!fault.isNone())
        message += QStringLiteral("\n（%1）").arg(reasonText(fault));
    return message;
}

} // namespace window
