/*
 * Turns the argument list into a CommandLine value without printing or exiting. QCommandLineParser
 * handles -h, -v and -f. The first positional argument picks a subcommand, and any other word is
 * taken as the folder to open. Every mistake comes back as Action::Error with a Japanese message
 * for the caller to report. helpText and versionText are fixed texts.
 */
#include "window/commandline.h"

#include <QCommandLineParser>

namespace window {

namespace {

// Only action and error are set. The other fields keep their defaults and mean nothing for an
// error.
CommandLine failure(const QString& error)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = error;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption force(QStringList{QStringLiteral("f"), QStringLiteral("force")});
    parser.addOptions({help, version, force});
    // parse() fails on an unknown option or on other parser errors. The parser's own text is used
    // only when no unknown name explains the failure.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return failure(parser.errorText());
        const QString name = unknown.front();
        // Qt gives the name without its dashes, so they are put back by length: "x" is shown as
        // "-x" and "quiet" as "--quiet".
        return failure(QStringLiteral("知らないオプションです: %1%2").arg(name.size() == 1 ? u"-" : u"--", name));
    }
    CommandLine line;
    // Help is checked before version, and both before any positional check. "velunka -h import"
    // gives Help even though import lacks its arguments, and -f is not rejected alongside them.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    QStringList positional = parser.positionalArguments();
    // The program's name is not among the positional arguments, so an empty list means no command
    // and no folder. That falls to the last branch and opens the default folder.
    const QString command = positional.isEmpty() ? QString() : positional.front();
    if (command == u"export") {
        // positional[0] is the command itself, so a size of 2 means one folder. value(1) gives an
        // empty folder when none was given.
        if (positional.size() > 2)
            return failure(QStringLiteral("export に渡せるのはフォルダー一つだけです。"));
        line.action = CommandLine::Action::Export;
        line.folder = positional.value(1);
    } else if (command == u"import") {
        // Exactly a table and a folder. The check for empty names comes at the end, after the
        // force check.
        if (positional.size() != 3)
            return failure(QStringLiteral("import には表のファイルとフォルダーを渡してください"
                                          "（velunka import 表.tsv フォルダー）。"));
        line.action = CommandLine::Action::Import;
        line.table = positional[1];
        line.folder = positional[2];
    } else if (command == u"history" || command == u"check") {
        if (positional.size() > 2)
            return failure(QStringLiteral("%1 に渡せるのはフォルダー一つだけです。").arg(command));
        line.action = command == u"history" ? CommandLine::Action::History : CommandLine::Action::Check;
        line.folder = positional.value(1);
    } else if (command == u"undo") {
        bool number = false;
        // value(1) is empty when missing, and its conversion fails. The size, success and range
        // checks therefore all sit in one condition. "undo 0" and "undo x" fail, and "undo 3 dir"
        // gives change 3 with folder "dir".
        line.change = positional.value(1).toLongLong(&number);
        if (positional.size() < 2 || positional.size() > 3 || !number || line.change < 1)
            return failure(QStringLiteral("undo には取り消す変更の番号（velunka history の一列目）と、"
                                          "要ればフォルダーを渡してください（velunka undo 3 フォルダー）。"));
        line.action = CommandLine::Action::Undo;
        line.folder = positional.value(2);
    } else {
        if (positional.size() > 1)
            return failure(QStringLiteral("開けるフォルダーは一つだけです。"));
        // A word that is no command becomes the folder, so a folder named like a command must be
        // written with a path prefix.
        line.folder = command;
    }
    line.force = parser.isSet(force);
    // This is checked after the action is known, so "velunka -f" and "velunka -f export" both fail
    // here.
    if (line.force && line.action != CommandLine::Action::Import)
        return failure(QStringLiteral("--force は import でだけ使えます。"));
    // This catches explicitly empty arguments such as "", which pass the count check for import.
    if (line.action == CommandLine::Action::Import && (line.table.isEmpty() || line.folder.isEmpty()))
        return failure(QStringLiteral("import の表とフォルダーに空の名前は使えません。"));
    return line;
}

QString helpText()
{
    return QStringLiteral("使い方:\n"
                          "  velunka [フォルダー]\n"
                          "      データフォルダーの人物カードをウィンドウで開きます。\n"
                          "  velunka export [フォルダー]\n"
                          "      フォルダーの十の行ファイルの人物を、UTF-8 の表（タブ区切り）にして\n"
                          "      標準出力へ書き出します。\n"
                          "  velunka import [--force] 表.tsv フォルダー\n"
                          "      表から十の行ファイルを作ってフォルダーに書きます。表を - とすると\n"
                          "      標準入力から読みます。人物の入った行ファイルがあれば、何も書かずに止まります。\n"
                          "  velunka history [フォルダー]\n"
                          "      行ファイルの変更（登録、上書、削除、読み込み、取り消し）を新しい順に、\n"
                          "      一行に一つ表示します。一列目が番号（1 がいちばん新しい変更）です。\n"
                          "  velunka undo 番号 [フォルダー]\n"
                          "      その番号の変更を、その人物について取り消します。人物の記録がその後に\n"
                          "      変わっていれば、何も書かずに止まります。取り消しも履歴に残ります。\n"
                          "  velunka check [フォルダー]\n"
                          "      行ファイルを調べ、見つけた問題（途中で切れたファイル、空の名前、\n"
                          "      Shift-JIS で読めないバイト、読みと違う行ファイルの人物、同じ名前、\n"
                          "      残った一時ファイル）を一行に一つ表示します。何も変えません。\n"
                          "      問題がなければ 0、あれば 1 で終わります。\n"
                          "\n"
                          "フォルダーを省いたとき:\n"
                          "  今いるフォルダーに行ファイルか settei.txt があればそのフォルダー、なければ\n"
                          "  $XDG_DATA_HOME/velunka（ふつうは ~/.local/share/velunka）を使います。\n"
                          "  ウィンドウを開くとき、そのフォルダーが無ければ作ってサンプルの人物を入れます。\n"
                          "  export、import、history、undo、check という名前のフォルダーは ./export のように\n"
                          "  書いてください。\n"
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
    // VELUNKA_VERSION must be a string literal from the build for the concatenation to compile.
    return QStringLiteral("Velunka " VELUNKA_VERSION "\n");
}

} // namespace window
