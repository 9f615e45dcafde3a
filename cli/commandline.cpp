/*
 * Turns the program's arguments into a CommandLine: the action to run, its folder, table, output
 * file, rows or change number, or else an error text in the user's language. parseCommandLine lets
 * QCommandLineParser take the options first, reads the first positional argument as a command, and
 * checks each command's own arguments before checking which options suit which action. A first
 * word that is no command is the folder to open, unless it lies within a few edits of a command's
 * name and nothing on disk has that name. The help, version, usage-error and missing-display texts
 * are built here too, each in Japanese or English as userLanguage reads it from the locale
 * variables.
 */
#include "cli/commandline.h"

#include "store/rowfiles.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

namespace cli {

namespace {

// Of a text in both languages, the one asked for.
QString inLanguage(Language language, const QString& japanese, const QString& english)
{
    // Language::Japanese picks the Japanese text; every other value gets the English one.
    return language == Language::Japanese ? japanese : english;
}

// Every error leaves parseCommandLine through here at once, so the returned line carries only the
// Error action and its text, with every other field left at its default.
CommandLine failure(Language language, const QString& japanese, const QString& english)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = inLanguage(language, japanese, english);
    return line;
}

// Every command the parser knows, for telling a typo of one.
constexpr std::array<QStringView, 7> kCommands{u"export", u"html", u"import", u"history", u"undo", u"check", u"sort"};

// How many edits (a character put in, taken out or changed, or two side by
// side swapped) turn one word into the other; letters compare without case.
qsizetype editDistance(QStringView a, QStringView b)
{
    // Comparing case-folded characters makes "EXPORT" and "export" zero edits apart.
    const auto same = [](QChar x, QChar y) { return x.toCaseFolded() == y.toCaseFolded(); };
    // Three rows of the table: the one two back, the one before and this one.
    std::vector<qsizetype> twoBack(size_t(b.size() + 1)), before(size_t(b.size() + 1)), row(size_t(b.size() + 1));
    // The starting row: turning an empty start of a into the first j letters of b takes j
    // insertions.
    for (qsizetype j = 0; j <= b.size(); ++j)
        before[size_t(j)] = j;
    // Each pass fills row, the cost of turning the first i letters of a into each start of b, from
    // the two rows before it.
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Turning i letters into nothing takes i deletions.
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const size_t at = size_t(j);
            // The cheapest of a deletion (the cell above plus one), an insertion (the cell to the
            // left plus one) and a substitution, which is free when the letters match.
            row[at] = std::min({before[at] + 1, row[at - 1] + 1, before[at - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // Two side-by-side letters swapped count one edit, taken from two rows back: "exprot"
            // against "export" swaps "ro" for "or" and comes out at 1, where plain insertions,
            // deletions and substitutions would need 2.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                row[at] = std::min(row[at], twoBack[at - 2] + 1);
        }
        // The rows move back by one; the vector that was two back is reused as the next row, which
        // is written in full, from row[0] on, before any cell of it is read.
        std::swap(twoBack, before);
        std::swap(before, row);
    }
    // After the last pass the finished row sits in before. For an empty a no pass runs, and the
    // result is b.size().
    return before[size_t(b.size())];
}

// The command a word is a typo of: the nearest name within two edits, within
// one for a name of four letters (two would take in words such as "todo" and
// "info"). Empty for none. A word with a slash is a path, never a command.
QStringView commandNear(QStringView word)
{
    // An empty view tells the caller that no command is near.
    QStringView nearest;
    // Starting at 3, one above the largest allowed distance, lets the first name within its limit
    // win; after that a name must be strictly nearer, so a tie keeps the earlier name in
    // kCommands.
    qsizetype fewest = 3;
    // This is why the help text asks for ./export: a word with a slash is never taken as a typo.
    if (word.contains(u'/'))
        return nearest;
    for (const QStringView name : kCommands) {
        const qsizetype edits = editDistance(word, name);
        if (edits <= std::min<qsizetype>(2, (name.size() - 1) / 2) && edits < fewest) {
            nearest = name;
            fewest = edits;
        }
    }
    return nearest;
}

// The row buttons' captions, in the order of the row files (as the window
// lays them out; the command line runs without its widgets).
constexpr std::array<const char16_t*, store::kRowFileCount> kRowCaptions{
    {u"あお", u"か", u"きこ", u"さし", u"すそ", u"たち", u"つの", u"はほ", u"まよ", u"らわ"}};

// The row file a row button's caption or a row file's name names; -1 for none.
int rowNamed(const QString& name)
{
    // A caption is matched only in full and exactly, e.g. "か" but not "か行".
    const auto caption = std::find_if(kRowCaptions.begin(), kRowCaptions.end(),
                                      [&](const char16_t* c) { return name == QStringView(c); });
    // A caption's position in kRowCaptions is its row file's index, since the captions follow the
    // order of the row files; any other name is left to store::rowFileIndex.
    return caption != kRowCaptions.end() ? int(caption - kRowCaptions.begin()) : store::rowFileIndex(name);
}

} // namespace

// rowFile must lie in 0 .. store::kRowFileCount - 1, because it indexes the captions directly.
QString rowCaption(int rowFile)
{
    return QString::fromUtf16(kRowCaptions[size_t(rowFile)]);
}

Language userLanguage()
{
    // The first of these variables that is set and not empty decides, so an empty LC_ALL is
    // skipped. A value starting with "ja", such as ja_JP.UTF-8, means Japanese; any other value,
    // or none at all, means English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value.startsWith("ja") ? Language::Japanese : Language::English;
    }
    return Language::English;
}

CommandLine parseCommandLine(const QStringList& arguments, Language language)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption force(QStringList{QStringLiteral("f"), QStringLiteral("force")});
    // Only -o takes a value; the other three options are switches.
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("file"));
    parser.addOptions({help, version, force, output});
    // Parsing also fails when an option given its value has none (a bare -o). Then no name is
    // unknown, and the parser's own error text is shown in both languages alike.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return failure(language, parser.errorText(), parser.errorText());
        // Only the first unknown option is reported, given back with the dash it was written with:
        // "x" becomes "-x", "foo" becomes "--foo".
        const QString option = QLatin1StringView(unknown.front().size() == 1 ? "-" : "--") + unknown.front();
        return failure(language, QStringLiteral("知らないオプションです: %1").arg(option),
                       QStringLiteral("unknown option: %1").arg(option));
    }
    CommandLine line;
    // Help is checked before version and before any command, so "velunka --help --force bogus"
    // still prints the help.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    QStringList positional = parser.positionalArguments();
    // Without positional arguments the command is empty and falls through to the last branch: no
    // name lies near it, so the window opens on the default folder.
    const QString command = positional.isEmpty() ? QString() : positional.front();
    if (command == u"export") {
        if (positional.size() > 2)
            return failure(language, QStringLiteral("export に渡せるのはフォルダー一つだけです。"),
                           QStringLiteral("export takes one folder at most."));
        line.action = CommandLine::Action::Export;
        // value(1) is an empty string when no folder is given, which stands for the default
        // folder.
        line.folder = positional.value(1);
    } else if (command == u"html") {
        if (positional.size() > 2)
            return failure(language, QStringLiteral("html に渡せるのはフォルダー一つだけです。"),
                           QStringLiteral("html takes one folder at most."));
        line.action = CommandLine::Action::Html;
        line.folder = positional.value(1);
    } else if (command == u"import") {
        // Exactly the command, a table and a folder; whether either of the two is empty is checked
        // further down.
        if (positional.size() != 3)
            return failure(language,
                           QStringLiteral("import には表のファイルとフォルダーを渡してください"
                                          "（velunka import 表.tsv フォルダー）。"),
                           QStringLiteral("import takes a table file and a folder (velunka import table.tsv folder)."));
        line.action = CommandLine::Action::Import;
        line.table = positional[1];
        line.folder = positional[2];
    } else if (command == u"history" || command == u"check") {
        if (positional.size() > 2)
            return failure(language, QStringLiteral("%1 に渡せるのはフォルダー一つだけです。").arg(command),
                           QStringLiteral("%1 takes one folder at most.").arg(command));
        line.action = command == u"history" ? CommandLine::Action::History : CommandLine::Action::Check;
        line.folder = positional.value(1);
    } else if (command == u"sort") {
        // The folder first, unless it is left out: a folder named like a row is written ./か.
        QStringList rest = positional.mid(1);
        // The first word is taken as the folder only when it names no row, so "sort か" sorts the か
        // row of the default folder.
        if (!rest.isEmpty() && rowNamed(rest.front()) < 0)
            line.folder = rest.takeFirst();
        for (const QString& name : rest) {
            const int row = rowNamed(name);
            if (row < 0)
                return failure(language,
                               QStringLiteral("「%1」は行ではありません。sort には、要ればフォルダーと、"
                                              "並べ替える行を行ボタンの名前（あお か きこ … らわ）か行ファイルの名前"
                                              "（あ行.txt など）で渡してください（velunka sort フォルダー か すそ）。")
                                   .arg(name),
                               QStringLiteral("\"%1\" is no row. sort takes a folder if need be, then the rows to "
                                              "sort, named by their row buttons (あお か きこ … らわ) or row files "
                                              "(あ行.txt and so on): velunka sort folder か すそ.")
                                   .arg(name));
            // Repeated rows are kept once and then put in file order: "sort か か あお" gives rows 0
            // and 1.
            if (!line.rows.contains(row))
                line.rows.append(row);
        }
        std::sort(line.rows.begin(), line.rows.end());
        line.action = CommandLine::Action::Sort;
    } else if (command == u"undo") {
        bool number = false;
        // A missing second argument gives an empty string, whose conversion fails and clears
        // number.
        line.change = positional.value(1).toLongLong(&number);
        // "undo 3 folder" takes back change 3 in that folder; "undo 0", "undo abc" and four or
        // more arguments are refused.
        if (positional.size() < 2 || positional.size() > 3 || !number || line.change < 1)
            return failure(language,
                           QStringLiteral("undo には取り消す変更の番号（velunka history の一列目）と、"
                                          "要ればフォルダーを渡してください（velunka undo 3 フォルダー）。"),
                           QStringLiteral("undo takes the number of the change to take back (the first column of "
                                          "velunka history) and a folder if need be (velunka undo 3 folder)."));
        line.action = CommandLine::Action::Undo;
        line.folder = positional.value(2);
    } else {
        // A typo of a command would open a window on a folder that is not
        // there; a file or folder of that name that is there opens as ever.
        const QStringView near = commandNear(command);
        // QFileInfo looks the word up relative to the current folder.
        const QFileInfo named(command);
        // exists() is false for a symbolic link whose target is missing, so isSymLink() keeps such
        // a link from being called a typo; it then opens as a folder like any existing name.
        if (!near.isEmpty() && !named.exists() && !named.isSymLink())
            return failure(language,
                           QStringLiteral("「%1」はコマンドではなく、その名前のファイルもフォルダーもありません。"
                                          "もしかして %2?")
                               .arg(command, near),
                           QStringLiteral("\"%1\" is no command, and no file or folder has that name. "
                                          "Did you mean %2?")
                               .arg(command, near));
        // Besides the folder to open, no further argument is accepted.
        if (positional.size() > 1)
            return failure(language, QStringLiteral("開けるフォルダーは一つだけです。"),
                           QStringLiteral("only one folder can be opened."));
        // Also reached when no command is given, leaving the folder empty.
        line.folder = command;
    }
    // The options are checked against the action only here, after each command has set its action,
    // so --force or -o with the wrong command fails even when the command's own arguments are
    // fine.
    line.force = parser.isSet(force);
    if (line.force && line.action != CommandLine::Action::Import)
        return failure(language, QStringLiteral("--force は import でだけ使えます。"),
                       QStringLiteral("--force is for import only."));
    if (parser.isSet(output)) {
        if (line.action != CommandLine::Action::Html)
            return failure(language, QStringLiteral("-o は html でだけ使えます。"),
                           QStringLiteral("-o is for html only."));
        line.output = parser.value(output);
        // "-o ''" parses, yet would name no file.
        if (line.output.isEmpty())
            return failure(language, QStringLiteral("-o に空の名前は使えません。"),
                           QStringLiteral("-o takes no empty name."));
    }
    // The count check for import lets empty arguments through; "import '' folder" is caught here.
    if (line.action == CommandLine::Action::Import && (line.table.isEmpty() || line.folder.isEmpty()))
        return failure(language, QStringLiteral("import の表とフォルダーに空の名前は使えません。"),
                       QStringLiteral("import takes no empty name for the table or the folder."));
    return line;
}

namespace {

// The English text and the Japanese one in helpText describe the same commands, options and table
// format, so a change to one needs the same change in the other.
QString englishHelpText()
{
    return QStringLiteral("Usage:\n"
                          "  velunka [folder]\n"
                          "      Opens the persons' cards of the data folder in the window.\n"
                          "  velunka export [folder]\n"
                          "      Writes the persons of the folder's ten row files to standard output\n"
                          "      as one UTF-8 table, tab-separated.\n"
                          "  velunka html [folder] [-o file]\n"
                          "      Writes the folder's persons as one HTML page (UTF-8) that needs nothing\n"
                          "      else: a timeline of their lives with the periods of China, a search by\n"
                          "      name or reading, every card, and pages to print. Written to standard\n"
                          "      output, or with -o to the file, which appears only once complete.\n"
                          "      Reads only, so it may run while the folder is open in a window.\n"
                          "  velunka import [--force] table.tsv folder\n"
                          "      Builds the ten row files from the table and writes them into the folder.\n"
                          "      A table named - is read from standard input. When a row file there\n"
                          "      holds persons, stops without writing anything.\n"
                          "  velunka history [folder]\n"
                          "      Lists the changes to the row files (登録, 上書, 削除, 読み込み for an\n"
                          "      import, 取り消し for an undo, 並べ替え for a sort), newest first, one a\n"
                          "      line. The first column is the change's number, which stays its own.\n"
                          "  velunka undo number [folder]\n"
                          "      Takes the change of that number back for the person it concerns. When\n"
                          "      that person's record changed since, stops without writing anything.\n"
                          "      The undo is kept in the history too.\n"
                          "  velunka check [folder]\n"
                          "      Reads the row files and lists what is wrong, one finding a line (a file\n"
                          "      that ends inside a record, an empty name, bytes Shift-JIS cannot read,\n"
                          "      a person in another row file than the reading's, a reading that begins\n"
                          "      with no kana of any row, a 没年 before the 生年, a name twice, temporary\n"
                          "      files left behind). Changes nothing.\n"
                          "      Exits 0 when there is nothing to report, 1 otherwise.\n"
                          "  velunka sort [folder] [row...]\n"
                          "      Puts the persons of the row files in the order of their readings (of\n"
                          "      one reading, of their names). A row is named by its row button\n"
                          "      (あお か きこ さし すそ たち つの はほ まよ らわ) or its row file\n"
                          "      (か.txt and so on); without one, all ten are sorted. A row file\n"
                          "      already in order is not written. A sort is kept in the history too;\n"
                          "      undo takes it back.\n"
                          "\n"
                          "Without a folder:\n"
                          "  The current folder when it holds a row file or settei.txt, otherwise\n"
                          "  $XDG_DATA_HOME/velunka (usually ~/.local/share/velunka). Opening the window\n"
                          "  creates that folder when it is missing and puts the sample persons in it.\n"
                          "  Write a folder named export, html, import, history, undo, check or sort,\n"
                          "  or for sort one named like a row, as ./export or ./か.\n"
                          "  A word close to a command's name (exprot, say) is told as a typo unless a\n"
                          "  file or folder of that name exists.\n"
                          "  Only one Velunka opens a folder at a time.\n"
                          "\n"
                          "History:\n"
                          "  Each time a row file is replaced, the old one is kept in the folder's\n"
                          "  .velunka-history (as a hard link, so it usually takes no room). Kept are\n"
                          "  all versions of the last 30 days and the 100 newest versions of each row\n"
                          "  file. Beyond 1 GiB in all the oldest go first (the newest version of each\n"
                          "  row file stays).\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help      Prints this text and exits.\n"
                          "  -v, --version   Prints the version and exits.\n"
                          "  -f, --force     Lets import replace row files that hold persons.\n"
                          "  -o, --output file\n"
                          "                  Writes the page of html to the file.\n"
                          "\n"
                          "Table format:\n"
                          "  The first line is the header, these field names separated by tabs:\n"
                          "    名前 字 生年 没年 死因 出身州 出身地 血縁 関係 仕官1 仕官2 仕官3\n"
                          "    官位1 官位2 官位3 諡号 備考 区分 読み 外字 字読み 著作 行ファイル\n"
                          "  Then one person a line. Fill spaces at the end of a field are left out;\n"
                          "  for 著作 only its 60-byte text area is written. Without the 行ファイル\n"
                          "  column, or with an empty cell in it, the reading's first kana chooses the\n"
                          "  row file. Lines beginning with # and empty lines are skipped.\n"
                          "  What plain text cannot carry is written with a backslash:\n"
                          "    \\n     a line break (CR LF)\n"
                          "    \\\\     a backslash\n"
                          "    \\xHH   the byte HH as it is (bytes Shift-JIS cannot read, control\n"
                          "           characters, NULs used as padding ...)\n"
                          "    \\|     in 著作 only: the end of its 60-byte text area, followed by the\n"
                          "           22 bytes that normally hold CR LF and 20 spaces\n"
                          "    \\.     the row file ends inside this record (only in its last line): the\n"
                          "           bytes before it in the field as they are, the later cells empty\n"
                          "  A cell that begins with \" is read as spreadsheets write one, with \"\" inside\n"
                          "  for one \"; any other cell is taken as it stands. A line of tabs alone is\n"
                          "  an empty line.\n"
                          "  A table written by export gives back every row file byte for byte through\n"
                          "  import.\n"
                          "\n"
                          "Exit status: 0 success, 1 failure, 2 wrong command line\n");
}

} // namespace

QString helpText(Language language)
{
    // Only Language::English gets englishHelpText; every other value gets the Japanese text below.
    if (language == Language::English)
        return englishHelpText();
    return QStringLiteral("使い方:\n"
                          "  velunka [フォルダー]\n"
                          "      データフォルダーの人物カードをウィンドウで開きます。\n"
                          "  velunka export [フォルダー]\n"
                          "      フォルダーの十の行ファイルの人物を、UTF-8 の表（タブ区切り）にして\n"
                          "      標準出力へ書き出します。\n"
                          "  velunka html [フォルダー] [-o ファイル]\n"
                          "      フォルダーの人物を、ほかに何も要らない一つの HTML ページ（UTF-8）にして\n"
                          "      書き出します。中国の時代の帯が付いた生涯の年表、名前・読みでの検索、\n"
                          "      すべてのカード、印刷用のページがあります。標準出力へ、-o ではそのファイル\n"
                          "      へ書き、ファイルは書き終えてから現れます。読むだけなので、ウィンドウで\n"
                          "      開いているフォルダーにも使えます。\n"
                          "  velunka import [--force] 表.tsv フォルダー\n"
                          "      表から十の行ファイルを作ってフォルダーに書きます。表を - とすると\n"
                          "      標準入力から読みます。人物の入った行ファイルがあれば、何も書かずに止まります。\n"
                          "  velunka history [フォルダー]\n"
                          "      行ファイルの変更（登録、上書、削除、読み込み、取り消し、並べ替え）を新しい順に、\n"
                          "      一行に一つ表示します。一列目が変更の番号で、後から変わりません。\n"
                          "  velunka undo 番号 [フォルダー]\n"
                          "      その番号の変更を、その人物について取り消します。人物の記録がその後に\n"
                          "      変わっていれば、何も書かずに止まります。取り消しも履歴に残ります。\n"
                          "  velunka check [フォルダー]\n"
                          "      行ファイルを調べ、見つけた問題（途中で切れたファイル、空の名前、\n"
                          "      Shift-JIS で読めないバイト、読みと違う行ファイルの人物、どの行のかなでも\n"
                          "      始まらない読み、生年より前の没年、同じ名前、残った一時ファイル）を\n"
                          "      一行に一つ表示します。何も変えません。\n"
                          "      問題がなければ 0、あれば 1 で終わります。\n"
                          "  velunka sort [フォルダー] [行…]\n"
                          "      行ファイルの人物を読みの順（読みが同じなら名前の順）に並べ替えます。\n"
                          "      行は行ボタンの名前（あお か きこ さし すそ たち つの はほ まよ らわ）か\n"
                          "      行ファイルの名前（か.txt など）で、省くと十の行ファイルすべてです。\n"
                          "      順に並んでいる行ファイルは書きません。並べ替えも履歴に残り、undo で戻せます。\n"
                          "\n"
                          "フォルダーを省いたとき:\n"
                          "  今いるフォルダーに行ファイルか settei.txt があればそのフォルダー、なければ\n"
                          "  $XDG_DATA_HOME/velunka（ふつうは ~/.local/share/velunka）を使います。\n"
                          "  ウィンドウを開くとき、そのフォルダーが無ければ作ってサンプルの人物を入れます。\n"
                          "  export、html、import、history、undo、check、sort という名前のフォルダーと、\n"
                          "  sort で行と同じ名前のフォルダーは ./export、./か のように書いてください。\n"
                          "  コマンドの名前に近い言葉（exprot など）は、その名前のファイルもフォルダーも\n"
                          "  なければ、打ち間違いとして伝えます。\n"
                          "  一つのフォルダーを開けるのは一つの Velunka だけです。\n"
                          "\n"
                          "履歴:\n"
                          "  行ファイルを書き換えるたびに、元の行ファイルをフォルダーの .velunka-history に\n"
                          "  残します（ハードリンクなので、ふつうは場所を取りません）。残すのは最近 30 日の\n"
                          "  版すべてと、行ファイルごとに新しい 100 版です。合わせて 1 GiB を超えると古い版\n"
                          "  から消します（行ファイルごとの最新の版は残します）。\n"
                          "\n"
                          "オプション:\n"
                          "  -h, --help      この説明を表示して終わります。\n"
                          "  -v, --version   版を表示して終わります。\n"
                          "  -f, --force     import で、人物の入った行ファイルがあっても置き換えます。\n"
                          "  -o, --output ファイル\n"
                          "                  html のページをそのファイルに書きます。\n"
                          "\n"
                          "表の形式:\n"
                          "  最初の行は見出しで、次の項目名をタブで区切って並べます:\n"
                          "    名前 字 生年 没年 死因 出身州 出身地 血縁 関係 仕官1 仕官2 仕官3\n"
                          "    官位1 官位2 官位3 諡号 備考 区分 読み 外字 字読み 著作 行ファイル\n"
                          "  その後は一行に一人です。項目の後ろを埋める空白は書きません。著作はその\n"
                          "  60 バイトの欄の文字だけを書きます。行ファイルの列を省くか空にすると、読みの\n"
                          "  最初のかなで行ファイルが決まります。# で始まる行と空の行は読み飛ばします。\n"
                          "  ふつうの文字で書けないものは \\ を使って書きます:\n"
                          "    \\n     改行（CR LF）\n"
                          "    \\\\     \\ という文字\n"
                          "    \\xHH   バイト HH そのもの（Shift-JIS で読めないバイト、制御文字、\n"
                          "           空白の代わりに埋めた NUL など）\n"
                          "    \\|     著作だけ: 60 バイトの文字の欄の終わり。後ろには、いつもなら\n"
                          "           CR LF と空白 20 個である 22 バイトを書きます。\n"
                          "    \\.     行ファイルがこのレコードの途中で終わる印（その行ファイルの最後の\n"
                          "           行だけ）。この項目の \\. の前は空白で埋めずにそのまま、後の項目は空です。\n"
                          "  \" で始まる項目は、表計算ソフトが書くように \" で囲んだものとして読み、中の\n"
                          "  \"\" を \" 一つとします。中に \" があっても \" で始まらない項目はそのままです。\n"
                          "  タブだけの行は空の行です。\n"
                          "  export した表を import すると、どの行ファイルもバイト単位で元のとおりになります。\n"
                          "\n"
                          "終了コード: 0 成功、1 失敗、2 コマンドラインの誤り\n");
}

QString versionText()
{
    // VELUNKA_VERSION has to be defined at build time as a string literal, because it is joined to
    // the literals around it while compiling.
    return QStringLiteral("Velunka " VELUNKA_VERSION "\n");
}

QString usageErrorText(const QString& error, Language language)
{
    // Two lines: the error itself, then a pointer to --help in the user's language.
    return QStringLiteral("velunka: %1\n%2\n")
        .arg(error, inLanguage(language, QStringLiteral("使い方は velunka --help で表示します。"),
                               QStringLiteral("Run velunka --help for the usage.")));
}

QString noDisplayText(Language language)
{
    // What the display was looked for with, so that the user sees what to put right.
    QStringList tried;
    // Only variables that are set and not empty are listed, each as NAME=value.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            tried.append(QLatin1StringView(name) + u'=' + qEnvironmentVariable(name));
    }
    // QT_QPA_PLATFORM alone does not count as a display: none holds when both DISPLAY and
    // WAYLAND_DISPLAY are empty, and it chooses between "no display" and "could not connect".
    const bool none = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (language == Language::Japanese) {
        if (none)
            tried.append(QStringLiteral("DISPLAY も WAYLAND_DISPLAY もありません"));
        // The Japanese text joins what was tried with 、 and the English one with "; ".
        return QStringLiteral("velunka: ディスプレイ%1ため、ウィンドウを開けません（%2）。"
                              "export などのコマンドはディスプレイなしで使えます。\n")
            .arg(none ? u"がない" : u"につながらない", tried.join(QStringLiteral("、")));
    }
    if (none)
        tried.append(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set"));
    return QStringLiteral("velunka: cannot open the window: %1 (%2). "
                          "The commands, such as export, need no display.\n")
        .arg(none ? u"there is no display" : u"could not connect to the display", tried.join(QStringLiteral("; ")));
}

} // namespace cli
