// The command line and the commands that run without a window.

#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/htmlpage.h"
#include "core/cardfile.h"
#include "core/datafolder.h"
#include "core/problem.h"
#include "store/exchange.h"
#include "store/folderlock.h"
#include "store/history.h"
#include "store/importnote.h"
#include "store/legacynames.h"
#include "store/personrecord.h"
#include "store/recordform.h"
#include "store/rowedit.h"
#include "store/rowfiles.h"
#include "store/rowsort.h"
#include "store/safefile.h"
#include "support/files.h"
#include "text/cp932.h"
#include "text/trim.h"
#include "window/layout.h"

#include <QBuffer>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using cli::CommandLine;

namespace {

// Remembers the texts instead of printing them.
class TextLog final : public core::Messages
{
public:
    // Each problem is reduced to its text at once and kept in arrival order, so a test can read
    // what was said without any terminal being involved.
    void tell(const core::Problem& problem) override { texts.append(problem.text()); }

    // Joins every text with line feeds so one contains() call searches all messages together; with
    // no messages it returns an empty string, which contains nothing.
    QString all() const { return texts.join(u'\n'); }
    // Left public so a test can also check that nothing was said at all, as the html test does
    // with isEmpty().
    QStringList texts;
};

// QVERIFY inside a helper only returns from the helper, so a failed write marks the test as failed
// while the caller's body goes on running.
void write(const QString& path, const QByteArray& bytes)
{
    QVERIFY(writeBytes(path, bytes));
}

// The environment of a terminal with no desktop at all: a program that
// opens a window there fails to start.
QProcessEnvironment noDisplay()
{
    // Starting from the real environment keeps PATH, HOME and the rest, so the child finds what it
    // needs, and only the display is taken away.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both the X11 and the Wayland display variables go, so no display server can be reached by
    // either route.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Pinning the platform plugin to xcb stops Qt from choosing another plugin that could start
    // without a display; a window then has to fail.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// The environment of a run whose system call `call` fails for paths holding
// `path` (the I/O shim of the fault tests); log gets a line for each failure.
QProcessEnvironment failingCalls(const QString& call, const QString& path, const QString& log)
{
    // Builds on noDisplay, so a fault run that reached the window would also fail rather than open
    // one.
    QProcessEnvironment env = noDisplay();
    // PRELOAD_FIRST comes from the build; when it is empty the shim is the only preloaded library,
    // otherwise that library stays first and the shim follows it after a colon, which is how
    // LD_PRELOAD separates entries.
    const QString preloadFirst = QStringLiteral(PRELOAD_FIRST);
    env.insert(QStringLiteral("LD_PRELOAD"),
               preloadFirst.isEmpty() ? QStringLiteral(IOSHIM) : preloadFirst + u':' + QStringLiteral(IOSHIM));
    // The shim is told which call to fail, on which paths and where to log. Tests check that the
    // log file exists, which proves the fault really fired rather than the command passing by
    // luck.
    env.insert(QStringLiteral("VELUNKA_FAULT_CALL"), call);
    env.insert(QStringLiteral("VELUNKA_FAULT_PATH"), path);
    env.insert(QStringLiteral("VELUNKA_FAULT_LOG"), log);
    return env;
}

// What one child run left behind, gathered after it ended.
struct Run
{
    // Set to -1 when the run timed out or crashed; the tests expect 0, 1 or 2, so -1 never matches
    // an expected code.
    int exitCode;
    // Raw bytes, so a page or table can be compared byte for byte; empty when standard output went
    // to a file.
    QByteArray out;
    // Decoded as UTF-8 because every message check searches for Japanese or English text in it.
    QString err;
};

// Runs the built binary and waits for it to end; by default it runs in the no-display environment,
// so every command tested this way is also shown to need no window.
Run velunka(const QStringList& arguments, const QString& stdoutFile = QString(),
            const QProcessEnvironment& environment = noDisplay())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    // With a file given, standard output goes there (for example /dev/full to make writes fail),
    // and out comes back empty.
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(QStringLiteral(VELUNKA_BIN), arguments);
    // Allows sixty seconds. A hang and a crash are treated the same way: the code -1 and an
    // explanation in err, which QVERIFY2 then prints.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, {}, QStringLiteral("did not end normally")};
    // Both streams are read only after the process has ended, so all of their output has been
    // buffered by then.
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// The bytes of one row file of the shipped sample; most tests compare what a command wrote against
// these.
QByteArray sample(int rowFile)
{
    return readBytes(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(rowFile));
}

} // namespace

// Each X_data and X pair is data-driven: QTest runs X once for every row X_data adds, with QFETCH
// pulling that row's columns.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void helpDocumentsTheEscapes_data();
    void helpDocumentsTheEscapes();
    void wrongCommandLineExitsWithTwo();
    void typosOfCommandsAreWrongCommandLines_data();
    void typosOfCommandsAreWrongCommandLines();
    void terminalTextsFollowTheLocale_data();
    void terminalTextsFollowTheLocale();
    void exportAndImportNeedNoDisplay();
    void exportReportsAFullDisk();
    void exportReadsOldNames();
    void exportRefusesBothNames();
    void exportOfAMissingFolderFails();
    void parseHtml_data();
    void parseHtml();
    void htmlIsOnePageThatLoadsNothing();
    void htmlCarriesEveryPersonAsTheCardShowsThem();
    void htmlReadsAFileThatEndsInsideARecord();
    void htmlShowsHostileTextsOnlyAsText_data();
    void htmlShowsHostileTextsOnlyAsText();
    void htmlFailures_data();
    void htmlFailures();
    void htmlCaptionsAreTheWindows();
    void htmlReadsAFolderOpenInAWindow();
    void importRefusesRowFilesWithPersons();
    void importWritesOverEmptyRowFiles();
    void importForceReplaces();
    void importRefusesOldNamesEvenWithForce();
    void importWithErrorsWritesNothing();
    void importRefusesBadTables_data();
    void importRefusesBadTables();
    void importTellsWhatAFailingDiskLeft_data();
    void importTellsWhatAFailingDiskLeft();
    void historyListsTheWindowsChangesAndUndoTakesOneBack();
    void historyShowsWhatAnOverwriteChanged();
    void historyStopsAtAFileItCannotRead_data();
    void historyStopsAtAFileItCannotRead();
    void writingCommandsRefuseAFolderOpenInAWindow_data();
    void writingCommandsRefuseAFolderOpenInAWindow();
    void unreadableHistoryIsSaidSo_data();
    void unreadableHistoryIsSaidSo();
    void checkFindsWhatIsWrong();
    void checkNamesAFileItCannotRead_data();
    void checkNamesAFileItCannotRead();
    void checkSaysEachFindingInOneLine();
    void checkListsAHundredOfAKind_data();
    void checkListsAHundredOfAKind();
    void namesReachTheTerminalEscaped_data();
    void namesReachTheTerminalEscaped();
    void undoWritesNothingItCouldNotRead_data();
    void undoWritesNothingItCouldNotRead();
    void parseSort_data();
    void parseSort();
    void sortOrdersRowFilesAndUndoTakesItBack();
    void sortTellsWhatAFailingDiskLeft_data();
    void sortTellsWhatAFailingDiskLeft();
    void everyMessageIsJapanese_data();
    void everyMessageIsJapanese();
};

// Each row gives the arguments after the program name and the fields parseCommandLine must set.
// The action is kept as an int so the column and the comparison need nothing but plain integers.
void TestCommands::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("force");
    using A = CommandLine::Action;
    const QString none;
    // No arguments at all means the window with no folder; an empty QString stands for "not given"
    // in every column.
    QTest::newRow("nothing") << QStringList{} << int(A::Window) << none << none << false;
    QTest::newRow("folder") << QStringList{QStringLiteral("/data")} << int(A::Window) << QStringLiteral("/data") << none
                            << false;
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << int(A::Help) << none << none << false;
    // -h wins even when a folder comes before it, and the folder is then dropped.
    QTest::newRow("-h with a folder") << QStringList{QStringLiteral("x"), QStringLiteral("-h")} << int(A::Help) << none
                                      << none << false;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << int(A::Version) << none << none << false;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << int(A::Version) << none << none << false;
    QTest::newRow("export") << QStringList{QStringLiteral("export")} << int(A::Export) << none << none << false;
    QTest::newRow("export folder") << QStringList{QStringLiteral("export"), QStringLiteral("d")} << int(A::Export)
                                   << QStringLiteral("d") << none << false;
    QTest::newRow("import") << QStringList{QStringLiteral("import"), QStringLiteral("t.tsv"), QStringLiteral("d")}
                            << int(A::Import) << QStringLiteral("d") << QStringLiteral("t.tsv") << false;
    // --force may sit between the command and the table, and "-" is kept as the table name as it
    // is, which is how standard input is named for import.
    QTest::newRow("import --force") << QStringList{QStringLiteral("import"), QStringLiteral("--force"),
                                                   QStringLiteral("-"), QStringLiteral("d")}
                                    << int(A::Import) << QStringLiteral("d") << QStringLiteral("-") << true;
    // Spelling a command's name through a path makes it a folder, so a real folder called export
    // can still be opened.
    QTest::newRow("a folder called export")
        << QStringList{QStringLiteral("./export")} << int(A::Window) << QStringLiteral("./export") << none << false;
    // From here on the rows are refusals; for these parse() checks only that the action is Error
    // and that a message exists.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << int(A::Error) << none << none << false;
    QTest::newRow("two folders") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << int(A::Error) << none
                                 << none << false;
    QTest::newRow("import without a folder")
        << QStringList{QStringLiteral("import"), QStringLiteral("t.tsv")} << int(A::Error) << none << none << false;
    QTest::newRow("export of two folders")
        << QStringList{QStringLiteral("export"), QStringLiteral("a"), QStringLiteral("b")} << int(A::Error) << none
        << none << false;
    QTest::newRow("history") << QStringList{QStringLiteral("history")} << int(A::History) << none << none << false;
    QTest::newRow("history folder") << QStringList{QStringLiteral("history"), QStringLiteral("d")} << int(A::History)
                                    << QStringLiteral("d") << none << false;
    QTest::newRow("check folder") << QStringList{QStringLiteral("check"), QStringLiteral("d")} << int(A::Check)
                                  << QStringLiteral("d") << none << false;
    QTest::newRow("undo 3") << QStringList{QStringLiteral("undo"), QStringLiteral("3")} << int(A::Undo) << none << none
                            << false;
    QTest::newRow("undo 3 folder") << QStringList{QStringLiteral("undo"), QStringLiteral("3"), QStringLiteral("d")}
                                   << int(A::Undo) << QStringLiteral("d") << none << false;
    QTest::newRow("undo without a number")
        << QStringList{QStringLiteral("undo")} << int(A::Error) << none << none << false;
    QTest::newRow("undo of a folder only")
        << QStringList{QStringLiteral("undo"), QStringLiteral("d")} << int(A::Error) << none << none << false;
    // A change number of 0 is refused; in these tests the history numbers its changes from 1.
    QTest::newRow("undo 0") << QStringList{QStringLiteral("undo"), QStringLiteral("0")} << int(A::Error) << none << none
                            << false;
    QTest::newRow("check of two folders")
        << QStringList{QStringLiteral("check"), QStringLiteral("a"), QStringLiteral("b")} << int(A::Error) << none
        << none << false;
    // --force belongs to import alone, so it is an error after undo and also on its own.
    QTest::newRow("--force on undo") << QStringList{QStringLiteral("undo"), QStringLiteral("--force"),
                                                    QStringLiteral("1")}
                                     << int(A::Error) << none << none << false;
    QTest::newRow("--force on the window")
        << QStringList{QStringLiteral("--force")} << int(A::Error) << none << none << false;
}

void TestCommands::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(QString, table);
    QFETCH(bool, force);
    // The program name is put in front because parseCommandLine is given argv-like input whose
    // first element is skipped.
    const CommandLine line = cli::parseCommandLine(QStringList{QStringLiteral("velunka")} + arguments);
    QCOMPARE(int(line.action), action);
    // A refused line is judged only by having a message; its other fields are not checked.
    if (line.action == CommandLine::Action::Error) {
        QVERIFY(!line.error.isEmpty());
        return;
    }
    QCOMPARE(line.folder, folder);
    QCOMPARE(line.table, table);
    QCOMPARE(line.force, force);
    // Every undo row uses 3, so change must be 3 for undo and must stay 0 for every other action.
    QCOMPARE(line.change, line.action == CommandLine::Action::Undo ? 3 : 0);
}

void TestCommands::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("says");
    // Each row gives only a fragment of the output; --version is the one row checked in full,
    // trailing line feed included.
    QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("velunka export [");
    QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("velunka import [--force] ");
    QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("Velunka " VELUNKA_TEST_VERSION "\n");
    QTest::newRow("-v") << QStringLiteral("-v") << QStringLiteral("Velunka ");
}

void TestCommands::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, says);
    QTemporaryDir cwd;
    // Runs with no display. A help or version that tried to start a window would end with 1 and a
    // message instead.
    const Run run = velunka({option});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(QString::fromUtf8(run.out).contains(says), run.out.constData());
    // Help and version print to standard output alone; anything on standard error fails the row.
    QVERIFY(run.err.isEmpty());
}

void TestCommands::helpDocumentsTheEscapes_data()
{
    QTest::addColumn<cli::Language>("language");
    // Only the words that differ between the two languages are listed here; what both texts share
    // is checked once in the test.
    QTest::addColumn<QStringList>("words"); // the language's own words, beside what both texts share
    QTest::newRow("Japanese") << cli::Language::Japanese
                              << QStringList{QStringLiteral("使い方:"), QStringLiteral("行ファイル"),
                                             QStringLiteral("velunka undo 番号"), QStringLiteral("30 日"),
                                             QStringLiteral("100 版")};
    QTest::newRow("English") << cli::Language::English
                             << QStringList{QStringLiteral("Usage:"), QStringLiteral("row file"),
                                            QStringLiteral("velunka undo number"), QStringLiteral("30 days"),
                                            QStringLiteral("100 newest versions")};
}

void TestCommands::helpDocumentsTheEscapes()
{
    QFETCH(cli::Language, language);
    QFETCH(QStringList, words);
    // helpText is called in-process, so both languages can be checked without changing the locale.
    const QString help = cli::helpText(language);
    // The escapes (\n, \\, \xHH, \| and the rest), the options, the commands, the history folder
    // and the 1 GiB limit must appear in both languages; 行ファイル is in this shared list, so the
    // English help must carry it too.
    for (const char* escape : {"\\n ", "\\\\ ", "\\xHH", "\\| ", "\\. ", "\"\" ", "--force", "--version", "--help",
                               "XDG_DATA_HOME", "velunka history", "velunka check", "velunka sort", ".velunka-history",
                               "1 GiB", "行ファイル", "velunka html [", "-o, --output "})
        QVERIFY2(help.contains(QString::fromUtf8(escape)), escape);
    for (const QString& word : words)
        QVERIFY2(help.contains(word), qPrintable(word));
    // The version line does not depend on the language and must match the build's version exactly.
    QCOMPARE(cli::versionText(), QStringLiteral("Velunka " VELUNKA_TEST_VERSION "\n"));
}

void TestCommands::wrongCommandLineExitsWithTwo()
{
    const Run run = velunka({QStringLiteral("--bogus")});
    // A wrong command line ends with 2, kept apart from the 1 of a command that ran and failed.
    QCOMPARE(run.exitCode, 2);
    // The message must repeat the option that was not understood and point to --help.
    QVERIFY2(run.err.contains(u"--bogus") && run.err.contains(u"--help"), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// A word a letter or two off a command's name would open a window on a
// folder that is not there: it is a wrong command line instead, unless a
// file or folder of that name is there.
void TestCommands::typosOfCommandsAreWrongCommandLines_data()
{
    QTest::addColumn<QString>("word");
    // When true, a folder of that very name is made first, so the word must open as that folder.
    QTest::addColumn<bool>("exists");   // a folder of that name is in the current folder
    QTest::addColumn<QString>("meant"); // the command suggested; empty: the word opens as a folder
    QTest::newRow("exprot") << "exprot" << false << "export";
    QTest::newRow("imoprt") << "imoprt" << false << "import";
    QTest::newRow("hsitory") << "hsitory" << false << "history";
    QTest::newRow("udno") << "udno" << false << "undo";
    QTest::newRow("chek") << "chek" << false << "check";
    QTest::newRow("srot") << "srot" << false << "sort";
    QTest::newRow("capitals") << "EXPROT" << false << "export";
    // exprt0 is two edits from export (add the o, drop the 0), and is still taken as a typo.
    QTest::newRow("two edits") << "exprt0" << false << "export";
    QTest::newRow("an existing folder") << "exprot" << true << "";
    QTest::newRow("a path") << "./exprot" << false << "";
    QTest::newRow("two edits off four letters") << "todo" << false << "";
    // exp is three insertions from export, one more than is accepted.
    QTest::newRow("three edits") << "exp" << false << "";
}

void TestCommands::typosOfCommandsAreWrongCommandLines()
{
    QFETCH(QString, word);
    QFETCH(bool, exists);
    QFETCH(QString, meant);
    QTemporaryDir dir;
    if (exists)
        QVERIFY(QDir(dir.path()).mkdir(word));
    const QString before = QDir::currentPath();
    // The existence check looks in the current folder, so the test moves there for the parse and
    // moves back before any comparison, so that a failure cannot leave the test process in the
    // temporary folder.
    QVERIFY(QDir::setCurrent(dir.path()));
    const CommandLine line = cli::parseCommandLine({QStringLiteral("velunka"), word});
    QVERIFY(QDir::setCurrent(before));
    // An empty meant says the word should stand as a folder for the window, exactly as typed.
    if (meant.isEmpty()) {
        QCOMPARE(line.action, CommandLine::Action::Window);
        QCOMPARE(line.folder, word);
        return;
    }
    QCOMPARE(line.action, CommandLine::Action::Error);
    // The in-process parse gives its suggestion in the Japanese form, so the row's command must
    // follow "もしかして".
    QVERIFY2(line.error.contains(QStringLiteral("もしかして %1?").arg(meant)), qPrintable(line.error));
}

// --help, a wrong command line and a window with no display to open on speak
// the user's language: Japanese in a Japanese locale, English elsewhere.
// Without a display the program says so in one line and ends with 1, having
// touched nothing (Qt would say it in English over several lines, and abort).
void TestCommands::terminalTextsFollowTheLocale_data()
{
    // Each entry is one NAME=value pair, applied on top of an environment from which every locale
    // variable has been removed.
    QTest::addColumn<QStringList>("environment"); // NAME=value, over a terminal with no display and no locale
    QTest::addColumn<QStringList>("arguments");   // none: the window on a copy of the sample
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on standard output when the exit code is 0, on standard error otherwise
    const QStringList help{QStringLiteral("--help")};
    const QStringList typo{QStringLiteral("exprot")};
    // C.UTF-8 and an empty environment both count as not Japanese, so they expect the English
    // texts.
    const QString c = QStringLiteral("LANG=C.UTF-8");
    const QString ja = QStringLiteral("LANG=ja_JP.UTF-8");
    QTest::newRow("help, C") << QStringList{c} << help << 0 << "Usage:\n";
    QTest::newRow("help, Japanese") << QStringList{ja} << help << 0 << "使い方:\n";
    QTest::newRow("help, no locale") << QStringList{} << help << 0 << "Usage:\n";
    // LC_ALL overrides LANG, and LC_MESSAGES overrides LANG too (in the next row), in the usual
    // POSIX order of precedence.
    QTest::newRow("help, LC_ALL over LANG")
        << QStringList{c, QStringLiteral("LC_ALL=ja_JP.UTF-8")} << help << 0 << "使い方:\n";
    QTest::newRow("help, LC_MESSAGES over LANG")
        << QStringList{ja, QStringLiteral("LC_MESSAGES=en_GB.UTF-8")} << help << 0 << "Usage:\n";
    QTest::newRow("typo, C") << QStringList{c} << typo << 2 << "Did you mean export?\nRun velunka --help";
    QTest::newRow("typo, Japanese") << QStringList{ja} << typo << 2 << "もしかして export?\n使い方は velunka --help";
    QTest::newRow("no display, C") << QStringList{c} << QStringList{} << 1
                                   << "cannot open the window: there is no display";
    QTest::newRow("no display, Japanese")
        << QStringList{ja} << QStringList{} << 1 << "ディスプレイがないため、ウィンドウを開けません";
    // DISPLAY is set but nothing answers there, so the message names the platform and the DISPLAY
    // value it tried.
    QTest::newRow("a display that does not answer")
        << QStringList{ja, QStringLiteral("DISPLAY=:97")} << QStringList{} << 1
        << "ディスプレイにつながらないため、ウィンドウを開けません（QT_QPA_PLATFORM=xcb、DISPLAY=:97）";
}

void TestCommands::terminalTextsFollowTheLocale()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcessEnvironment env = noDisplay();
    // Clears the host's locale first, so the rows that set no variable really run with no locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    for (const QString& variable : environment)
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QTemporaryDir dir;
    // No arguments means the window case: one sample row file is copied in so the window has a
    // real data folder to open.
    if (arguments.isEmpty()) {
        write(dir.filePath(store::rowFileName(0)), sample(0));
        arguments.append(dir.path());
    }
    // Takes a list that includes hidden entries, to prove later that a window that failed to start
    // left no lock or other file behind.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const Run run = velunka(arguments, QString(), env);
    QCOMPARE(run.exitCode, exitCode);
    // A successful run speaks on standard output, a failing one on standard error.
    const QString text = exitCode == 0 ? QString::fromUtf8(run.out) : run.err;
    QVERIFY2(text.contains(says), qPrintable(text));
    // Only the no-display failures are held to exactly one line and to an untouched folder; the
    // typo rows end with 2 and may print more.
    if (exitCode == 1) {
        QCOMPARE(run.err.count(u'\n'), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
}

void TestCommands::exportAndImportNeedNoDisplay()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("persons.tsv"));
    // Standard output is sent to the file, so the table lands in persons.tsv exactly as a user's
    // redirection would put it there.
    const Run exported = velunka({QStringLiteral("export"), QStringLiteral(SAMPLE_DIR)}, table);
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    QVERIFY(readBytes(table).startsWith(store::exchangeHeader()));
    // The target folder copy does not exist yet; import must create it and write the ten row files
    // into it.
    const Run imported = velunka({QStringLiteral("import"), table, dir.filePath(QStringLiteral("copy"))});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    QVERIFY2(imported.err.contains(u"書きました"), qPrintable(imported.err));
    // The round trip must give back every row file byte for byte, so export and import lose
    // nothing between them.
    for (int i = 0; i < store::kRowFileCount; ++i)
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("copy/")) + store::rowFileName(i)), sample(i));
}

// A table that could not be written is a failure, not a success.
void TestCommands::exportReportsAFullDisk()
{
    // Every write to /dev/full fails with ENOSPC, so export cannot finish its output and must end
    // with 1.
    const Run run = velunka({QStringLiteral("export"), QStringLiteral(SAMPLE_DIR)}, QStringLiteral("/dev/full"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"書き出せませんでした"), qPrintable(run.err));

    TextLog log;
    // In-process the same failure comes from a buffer opened read-only: runExport's writes to it
    // fail, and it must report that rather than return 0.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QCOMPARE(cli::runExport(QStringLiteral(SAMPLE_DIR), QDir::current(), readOnly, log), 1);
    QVERIFY(log.all().contains(u"書き出せませんでした"));
}

void TestCommands::exportReadsOldNames()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // The old name is a native byte path rather than a QString, so it is created with open and
    // write directly on those bytes.
    const QByteArray legacy = store::legacyRowFileNativePath(folder, 1);
    const int fd = ::open(legacy.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    const QByteArray bytes = sample(1);
    // Checks that every byte was written, so that the export below compares against a complete
    // file.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);

    TextLog log;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(cli::runExport(dir.path(), QDir::current(), out, log), 0);
    // The output is the header followed by the rows of row file 1 alone, which shows the old name
    // was read as that row file.
    QCOMPARE(out.data(), store::exchangeHeader() + store::exchangeRows(1, bytes));
    // Export only reads: the old name stays.
    QCOMPARE(store::rowFileNames(folder, 1), store::RowFileNames::Legacy);
    ::unlink(legacy.constData());
}

void TestCommands::exportRefusesBothNames()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QByteArray legacy = store::legacyRowFileNativePath(folder, 0);
    // An empty file under the old name beside a full one under the new name; export must refuse
    // rather than pick one of them.
    QVERIFY(::close(::open(legacy.constData(), O_WRONLY | O_CREAT, 0644)) == 0);
    write(folder.filePath(store::rowFileName(0)), sample(0));

    TextLog log;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Refused with 1, nothing is output, and the message names the row file whose two names clash.
    QCOMPARE(cli::runExport(dir.path(), QDir::current(), out, log), 1);
    QVERIFY(out.data().isEmpty());
    QVERIFY2(log.all().contains(store::rowFileName(0)), qPrintable(log.all()));
    ::unlink(legacy.constData());
}

void TestCommands::exportOfAMissingFolderFails()
{
    QTemporaryDir dir;
    TextLog log;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The folder nowhere is never created; the failure must name it and print nothing.
    QCOMPARE(cli::runExport(dir.filePath(QStringLiteral("nowhere")), QDir::current(), out, log), 1);
    QVERIFY(out.data().isEmpty());
    QVERIFY(log.all().contains(u"nowhere"));
}

void TestCommands::parseHtml_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    using A = CommandLine::Action;
    const QString none;
    const QString html = QStringLiteral("html");
    QTest::newRow("html") << QStringList{html} << int(A::Html) << none << none;
    QTest::newRow("html folder") << QStringList{html, QStringLiteral("d")} << int(A::Html) << QStringLiteral("d")
                                 << none;
    // -o takes the next argument as the file, and --output does the same in the row after it, even
    // after the folder.
    QTest::newRow("html -o") << QStringList{html, QStringLiteral("-o"), QStringLiteral("p.html")} << int(A::Html)
                             << none << QStringLiteral("p.html");
    QTest::newRow("html folder --output")
        << QStringList{html, QStringLiteral("d"), QStringLiteral("--output"), QStringLiteral("p.html")} << int(A::Html)
        << QStringLiteral("d") << QStringLiteral("p.html");
    QTest::newRow("html of two folders") << QStringList{html, QStringLiteral("a"), QStringLiteral("b")} << int(A::Error)
                                         << none << none;
    // -o as the last argument, or followed by an empty string, leaves no file name and is refused.
    QTest::newRow("-o without a file") << QStringList{html, QStringLiteral("-o")} << int(A::Error) << none << none;
    QTest::newRow("-o empty") << QStringList{html, QStringLiteral("-o"), QString()} << int(A::Error) << none << none;
    // -o belongs to html only, so on export it is an error.
    QTest::newRow("-o on export") << QStringList{QStringLiteral("export"), QStringLiteral("-o"), QStringLiteral("t")}
                                  << int(A::Error) << none << none;
    // A near miss of html is refused like the other typos, not opened as a folder.
    QTest::newRow("a typo of html") << QStringList{QStringLiteral("htlm")} << int(A::Error) << none << none;
}

// The command line of html: its folder and the file -o names.
void TestCommands::parseHtml()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(QString, output);
    const CommandLine line = cli::parseCommandLine(QStringList{QStringLiteral("velunka")} + arguments);
    QCOMPARE(int(line.action), action);
    if (line.action == CommandLine::Action::Error) {
        QVERIFY(!line.error.isEmpty());
        return;
    }
    QCOMPARE(line.folder, folder);
    QCOMPARE(line.output, output);
    // html never sets the table or --force, whatever else the line holds.
    QVERIFY(line.table.isEmpty() && !line.force);
}

namespace {

// The persons the page carries: the text of its element of type text/plain.
QByteArray pagePersons(const QByteArray& page)
{
    // The persons sit in a script element of type text/plain with the id persons; its contents are
    // never run as a script.
    const QByteArray open = "<script type=\"text/plain\" id=\"persons\">";
    const qsizetype from = page.indexOf(open);
    // A page without that element gives an empty result, which then fails whatever comparison
    // follows.
    if (from < 0)
        return {};
    const qsizetype begin = from + open.size();
    // Takes the bytes up to the next </script>; if none follows, the length comes out negative and
    // mid returns everything to the end.
    return page.mid(begin, page.indexOf("</script>", begin) - begin);
}

} // namespace

// One file, with no address of anything outside it: the page and nothing
// else on standard output, or the file -o names.
void TestCommands::htmlIsOnePageThatLoadsNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    // Written with -o, the run must print nothing on either stream.
    const Run written = velunka({QStringLiteral("html"), QStringLiteral(SAMPLE_DIR), QStringLiteral("-o"), file});
    QVERIFY2(written.exitCode == 0, qPrintable(written.err));
    QVERIFY(written.out.isEmpty());
    QVERIFY(written.err.isEmpty());
    // Only page.html may be in the folder, so no temporary or hidden file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.html")});
    const QByteArray page = readBytes(file);
    const Run printed = velunka({QStringLiteral("html"), QStringLiteral(SAMPLE_DIR)});
    QCOMPARE(printed.exitCode, 0);
    // Printed to standard output, the page must be the same bytes as the file -o wrote.
    QCOMPARE(printed.out, page);

    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.trimmed().endsWith("</html>"));
    // Decoding and re-encoding changes any invalid UTF-8 sequence, so equal bytes prove the page
    // is valid UTF-8 throughout.
    QVERIFY(QString::fromUtf8(page).toUtf8() == page); // UTF-8 throughout
    // Looks for every way a page could load or reach something outside itself.
    for (const char* outside : {"http:", "https:", "//", "src=", "href=", "url(", "@import", "<link", "<iframe",
                                "fetch(", "XMLHttpRequest", "WebSocket", "import("}) {
        // The markup before the persons element and everything from its closing tag on are
        // searched, while the person data between them is not, because names in the data may hold
        // such text.
        const QByteArray markup = page.first(page.indexOf("<script type=\"text/plain\""));
        const QByteArray rest = page.sliced(page.indexOf("</script>", markup.size()));
        // The comments of the style and script may say "//"; no address may.
        if (qstrcmp(outside, "//") == 0) {
            QVERIFY(!page.contains("://"));
            continue;
        }
        QVERIFY2(!markup.contains(outside) && !rest.contains(outside), outside);
    }
    // Only the page's own script may run, and nothing may load.
    QVERIFY(page.contains("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src "
                          "'sha256-"));
    // Exactly two script elements: the persons data and the page's own script.
    QCOMPARE(page.count("<script"), 2);
    QCOMPARE(page.count("</script>"), 2);
}

// Every record of every row file, in row and record order, with 享年 as the
// card works it out.
void TestCommands::htmlCarriesEveryPersonAsTheCardShowsThem()
{
    TextLog log;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // An empty output name makes runHtml write to the device given, here a buffer.
    QCOMPARE(cli::runHtml(QStringLiteral(SAMPLE_DIR), QString(), QDir::current(), out, log), 0);
    QVERIFY(log.texts.isEmpty());
    const QList<QByteArray> lines = pagePersons(out.data()).split('\n');
    QList<QByteArray> expected;
    // The expected lines are, for each of the ten row files, "=" and its number, followed by one
    // line per record in file order.
    for (int i = 0; i < store::kRowFileCount; ++i) {
        expected.append("=" + QByteArray::number(i));
        const QByteArray bytes = sample(i);
        for (qsizetype at = 0; at < bytes.size(); at += store::kRecordSize)
            expected.append(cli::pagePersonLine(QByteArrayView(bytes).sliced(at, store::kRecordSize)).chopped(1));
    }
    // The first two lines are the captions, so the person lines start at index 2.
    QCOMPARE(lines.mid(2, expected.size()), expected);
    // Two caption lines, the rows, and the empty string that split() leaves after the final line
    // feed: expected.size() + 3.
    QCOMPARE(lines.size(), expected.size() + 3); // the captions, the rows, and nothing after the last line feed

    // Cell 3 holds the name. The lambda dereferences whatever find_if returns, so the sample must
    // hold a record named 曹操.
    const QByteArray caoCao = *std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray& line) {
        return line.split('\t').value(3) == QStringLiteral("曹操").toUtf8();
    });
    const QList<QByteArray> cells = caoCao.split('\t');
    // Three leading cells (age, then the two years) come before one cell for each field.
    QCOMPARE(cells.size(), 3 + store::kFieldCount);
    // The age is worked out from the two years, counting both end years: 220 − 155 + 1 = 66.
    QCOMPARE(cells[0], "66");
    QCOMPARE(cells[1], "155");
    QCOMPARE(cells[2], "220");
}

// The bytes after the last whole record are one more card, completed with
// zero bytes as the window reads them.
void TestCommands::htmlReadsAFileThatEndsInsideARecord()
{
    QTemporaryDir dir;
    // One whole record plus 62 bytes, so the file ends inside its second record.
    const QByteArray bytes = sample(1).first(store::kRecordSize + 62);
    write(dir.filePath(store::rowFileName(1)), bytes);
    TextLog log;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(cli::runHtml(dir.path(), QString(), QDir::current(), out, log), 0);
    // The 62 bytes are padded with NULs up to a full record, which is how the window reads a short
    // tail.
    QByteArray rest = bytes.sliced(store::kRecordSize);
    rest.resize(store::kRecordSize, '\0');
    // Row file 1 alone: "=1", the whole record, the padded one, and the empty string after the
    // final line feed.
    QCOMPARE(pagePersons(out.data()).split('\n').mid(2),
             (QList<QByteArray>{"=1", cli::pagePersonLine(QByteArrayView(bytes).first(store::kRecordSize)).chopped(1),
                                cli::pagePersonLine(rest).chopped(1), ""}));
    // The padding NULs show up in the page as \c00, never as raw bytes.
    QVERIFY(cli::pagePersonLine(rest).contains("\\c00"));
}

void TestCommands::htmlShowsHostileTextsOnlyAsText_data()
{
    // name is the raw bytes placed at the start of the name field; carried is how that name must
    // appear in the page's data.
    QTest::addColumn<QByteArray>("name"); // as the row file holds it
    QTest::addColumn<QByteArray>("carried");
    const auto cp932 = [](const QString& text) { return text::encodeCp932(text).bytes; };
    // Each < becomes \l, so no name can close the script element or open a tag, while the kanji
    // pass through as UTF-8.
    QTest::newRow("the end of the script")
        << cp932(QStringLiteral("</script><b>曹")) << QByteArray("\\l/script>\\lb>曹");
    QTest::newRow("a comment") << cp932(QStringLiteral("<!--劉")) << QByteArray("\\l!--劉");
    QTest::newRow("markup and quotes") << cp932(QStringLiteral("<img onerror=\"x\"&'"))
                                       << QByteArray("\\limg onerror=\"x\"&'");
    // A backslash already in a name is doubled, so the data's own escapes stay unambiguous: \l in
    // the file is carried as \\l.
    QTest::newRow("a backslash written as \\l") << QByteArray("\\l") << QByteArray("\\\\l");
    QTest::newRow("TAB and LF") << cp932(QStringLiteral("関\t羽\n")) << QByteArray("関\\c09羽\\c0A");
    // CR LF together becomes \n, while a lone TAB or LF is carried as \c09 or \c0A.
    QTest::newRow("CR LF") << cp932(QStringLiteral("劉\r\n備")) << QByteArray("劉\\n備");
    QTest::newRow("ESC and NUL") << QByteArray("\x1B\0x", 3) << QByteArray("\\c1B\\c00x");
    // A byte that does not decode as CP932 keeps its value as \xHH, both inside a name and as a
    // lead byte left at the very end.
    QTest::newRow("a byte that does not read")
        << cp932(QStringLiteral("孫")) + "\x80" + cp932(QStringLiteral("権")) << QByteArray("孫\\x80権");
    QTest::newRow("a lead byte at the end") << QByteArray("ab\x81") << QByteArray("ab\\x81");
}

void TestCommands::htmlShowsHostileTextsOnlyAsText()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, carried);
    QTemporaryDir dir;
    store::PersonRecord person;
    // A known birth year gives the line a fixed shape to look for: empty age, 155, empty death
    // year, then the name.
    person[store::Field::Seinen] = QStringLiteral("155");
    QByteArray record = *store::buildRecordForm(person);
    // The name field starts at offset 0 of the record, so the raw name bytes overwrite it from
    // there.
    record.replace(0, name.size(), name);
    write(dir.filePath(store::rowFileName(3)), record);
    TextLog log;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(cli::runHtml(dir.path(), QString(), QDir::current(), out, log), 0);
    const QByteArray persons = pagePersons(out.data());
    // The whole line up to the tab after the name must match, so the escaped name is also known to
    // end where the row's name ends.
    QVERIFY2(persons.contains("=3\n\t155\t\t" + carried + '\t'), persons.constData());
    // Nothing the page carries of the persons can end its element or open markup.
    QVERIFY(!persons.contains('<'));
    QCOMPARE(out.data().count("</script>"), 2);
    for (char c = 0; c < 0x20; ++c)
        QVERIFY(c == '\t' || c == '\n' || !persons.contains(c));
}

// Nothing written where the page could not be made whole; the messages say so.
void TestCommands::htmlFailures_data()
{
    // The folder and the output are relative to the temporary folder; data/ holds the sample's
    // first row file.
    QTest::addColumn<QString>("folder"); // under a temporary folder that holds the sample's あ行.txt in data/
    // An empty output means the page goes to standard output, which the test points at /dev/full
    // so the writes fail.
    QTest::addColumn<QString>("output"); // the same; empty for standard output, which is /dev/full
    QTest::addColumn<QString>("said");
    QTest::newRow("a missing folder") << QStringLiteral("nowhere") << QStringLiteral("page.html")
                                      << QStringLiteral("がありません。何も書き出していません。");
    QTest::newRow("-o in a missing folder")
        << QStringLiteral("data") << QStringLiteral("nowhere/page.html") << QStringLiteral("に書けません（");
    QTest::newRow("-o names a folder") << QStringLiteral("data") << QStringLiteral("data")
                                       << QStringLiteral("に書けません（");
    QTest::newRow("a full disk") << QStringLiteral("data") << QString() << QStringLiteral("書き出せませんでした（");
    // -o naming a row file is refused both inside the folder being read and inside another data
    // folder, here data/ while the folder read is the temporary folder itself.
    QTest::newRow("-o names a row file of the folder")
        << QStringLiteral("data") << QStringLiteral("data/") + store::rowFileName(0)
        << QStringLiteral("は、このデータフォルダーの Velunka 自身のファイルなので");
    QTest::newRow("-o names a row file of another data folder")
        << QStringLiteral(".") << QStringLiteral("data/") + store::rowFileName(0)
        << QStringLiteral("は、このデータフォルダーの Velunka 自身のファイルなので");
}

void TestCommands::htmlFailures()
{
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    write(dir.filePath(QStringLiteral("data/")) + store::rowFileName(0), sample(0));
    QStringList arguments{QStringLiteral("html"), dir.filePath(folder)};
    if (!output.isEmpty())
        arguments << QStringLiteral("-o") << dir.filePath(output);
    // With no -o the run prints to /dev/full; with -o the temporary folder's own path is added in
    // front of the name.
    const Run run = velunka(arguments, output.isEmpty() ? QStringLiteral("/dev/full") : QString());
    QCOMPARE(run.exitCode, 1);
    // Every failure starts with "velunka: " on standard error and prints nothing on standard
    // output.
    QVERIFY2(run.err.startsWith(u"velunka: ") && run.err.contains(said), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // No page.html anywhere, and data/ still holds only its row file with its bytes intact,
    // including the case where -o named that very file.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("page.html"))));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{store::rowFileName(0)});
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("data/")) + store::rowFileName(0)), sample(0));
}

// The card shows the fields under the window's labels.
void TestCommands::htmlCaptionsAreTheWindows()
{
    using store::Field;
    // Finds the window label with this name and returns its caption; the result is dereferenced,
    // so the name must be one of the labels.
    const auto labelled = [](const char* name) {
        return QString::fromUtf16(
            std::find_if(window::layout::kLabels.begin(), window::layout::kLabels.end(), [&](const auto& label) {
                return qstrcmp(label.name, name) == 0;
            })->caption);
    };
    // cardCaptions is indexed by the field's number in the Field enum.
    const auto caption = [](Field field) { return cli::cardCaptions()[size_t(field)]; };
    QCOMPARE(caption(Field::Namae), labelled("label1(0)"));
    QCOMPARE(caption(Field::Azana), labelled("label1(1)"));
    QCOMPARE(caption(Field::Gaiji), labelled("label1(2)"));
    QCOMPARE(caption(Field::Seinen), labelled("label1(4)"));
    QCOMPARE(caption(Field::Syu), labelled("label1(5)"));
    QCOMPARE(caption(Field::Gun), labelled("label1(6)"));
    QCOMPARE(caption(Field::Botunen), labelled("label1(7)"));
    QCOMPARE(caption(Field::Siin), labelled("label1(8)"));
    QCOMPARE(caption(Field::Sigo), labelled("label1(9)"));
    QCOMPARE(caption(Field::Ketuen), labelled("label1(10)"));
    QCOMPARE(caption(Field::Kankei), labelled("label1(11)"));
    // The three Sikan fields share one label, and the three Kani fields share the next.
    for (const Field field : {Field::Sikan1, Field::Sikan2, Field::Sikan3})
        QCOMPARE(caption(field), labelled("label1(12)"));
    for (const Field field : {Field::Kani1, Field::Kani2, Field::Kani3})
        QCOMPARE(caption(field), labelled("label1(13)"));
    QCOMPARE(caption(Field::Bikou), labelled("label1(14)"));
    QCOMPARE(caption(Field::Saku), labelled("label1(15)"));
    // The age column takes the caption of its own label.
    QCOMPARE(cli::ageCaption(), labelled("label1(16)"));
    // These three fields have no label on the card, so the page uses the field's own name from
    // fieldInfo.
    for (const Field field : {Field::Yomi, Field::AzanaYomi, Field::Kubun})
        QCOMPARE(caption(field), QString::fromUtf16(store::fieldInfo(field).name));
}

namespace {

// Builds the same line parseCommandLine would give for import TABLE FOLDER, so runImport can be
// called without a process.
CommandLine importLine(const QString& table, const QString& folder, bool force = false)
{
    CommandLine line;
    line.action = CommandLine::Action::Import;
    line.table = table;
    line.folder = folder;
    line.force = force;
    return line;
}

// The exported sample; the import tests expect it to reproduce every sample row file byte for
// byte.
QString sampleTable()
{
    return QStringLiteral(SAMPLE_DIR "/persons.tsv");
}

} // namespace

void TestCommands::importRefusesRowFilesWithPersons()
{
    QTemporaryDir dir;
    // One person in row file 5 is enough to block an import without --force.
    const QByteArray mine = sample(5).left(store::kRecordSize);
    write(dir.filePath(store::rowFileName(5)), mine);
    TextLog log;
    // Never opened: the table is a file, so standard input is not read.
    QBuffer in;
    QCOMPARE(cli::runImport(importLine(sampleTable(), dir.path()), in, log), 1);
    QCOMPARE(readBytes(dir.filePath(store::rowFileName(5))), mine);
    // No other row file may appear, so the check for persons happens before any file is written.
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (i != 5)
            QVERIFY(!QFileInfo::exists(dir.filePath(store::rowFileName(i))));
    }
    // The message names the file that holds persons and points to --force.
    QVERIFY2(log.all().contains(store::rowFileName(5)) && log.all().contains(u"--force"), qPrintable(log.all()));
}

// An empty row file (as a first start leaves) holds nobody: import may fill it.
void TestCommands::importWritesOverEmptyRowFiles()
{
    QTemporaryDir dir;
    // A zero-byte row file does not block the import, and all ten end up as the table made them.
    write(dir.filePath(store::rowFileName(0)), QByteArray());
    TextLog log;
    QBuffer in;
    QCOMPARE(cli::runImport(importLine(sampleTable(), dir.path()), in, log), 0);
    for (int i = 0; i < store::kRowFileCount; ++i)
        QCOMPARE(readBytes(dir.filePath(store::rowFileName(i))), sample(i));
}

void TestCommands::importForceReplaces()
{
    QTemporaryDir dir;
    // Bytes that are not records at all are replaced just the same when --force is given.
    write(dir.filePath(store::rowFileName(5)), "old bytes");
    TextLog log;
    QBuffer in;
    QCOMPARE(cli::runImport(importLine(sampleTable(), dir.path(), true), in, log), 0);
    QCOMPARE(readBytes(dir.filePath(store::rowFileName(5))), sample(5));
}

void TestCommands::importRefusesOldNamesEvenWithForce()
{
    QTemporaryDir dir;
    // An old name for row file 3 blocks the import even with --force; the check of row file 0
    // below shows nothing was written.
    const QByteArray legacy = store::legacyRowFileNativePath(QDir(dir.path()), 3);
    QVERIFY(::close(::open(legacy.constData(), O_WRONLY | O_CREAT, 0644)) == 0);
    TextLog log;
    QBuffer in;
    QCOMPARE(cli::runImport(importLine(sampleTable(), dir.path(), true), in, log), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath(store::rowFileName(0))));
    QVERIFY2(log.all().contains(u"古い形式"), qPrintable(log.all()));
    ::unlink(legacy.constData());
}

namespace {

// The messages of an import of table from standard input into a folder it
// must neither write nor make.
QString refusedImport(QByteArray table)
{
    QTemporaryDir dir;
    QBuffer in(&table);
    in.open(QIODevice::ReadOnly);
    TextLog log;
    const QString target = dir.filePath(QStringLiteral("new"));
    // "-" makes runImport read the buffer as standard input.
    if (cli::runImport(importLine(QStringLiteral("-"), target), in, log) != 1)
        return QStringLiteral("<imported>");
    // A refused import must not even create the folder it was given.
    if (QFileInfo::exists(target))
        return QStringLiteral("<folder made>");
    return log.all();
}

} // namespace

void TestCommands::importWithErrorsWritesNothing()
{
    QByteArray table = store::exchangeHeader();
    table +=
        QStringLiteral("あまりにも長すぎる名前の人物です\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tあ\t\t\t\t\n").toUtf8();
    table += QStringLiteral("劉备\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tりゅうび\t\t\t\t\n").toUtf8();
    const QString log = refusedImport(table);
    QVERIFY2(log.contains(QStringLiteral("2 行目（名前）")), qPrintable(log));
    // The character the name cannot hold is quoted in 「」 after the line number and the field.
    QVERIFY2(log.contains(QStringLiteral("3 行目（名前）: 「备」")), qPrintable(log));
    // Both rows are reported in the same run, and the log ends by saying nothing was written.
    QVERIFY(log.contains(u"何も書いていません"));
}

// The whole table is read before anything is written, and what is wrong with
// it is told in a few lines, however long it is.
void TestCommands::importRefusesBadTables_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("says");
    // A valid row, with 22 tabs and so 23 cells, stands before and after the bad rows.
    const QByteArray row = QStringLiteral("曹操\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tそうそう\t\t\t\t\n").toUtf8();
    QByteArray bad = store::exchangeHeader() + row;
    for (int i = 0; i < 30; ++i)
        bad += QByteArray("x\t").repeated(i % 3 + 1) + '\n';
    bad += row;
    QTest::newRow("empty") << QByteArray()
                           << QStringList{QStringLiteral("表が空です"), QStringLiteral("何も書いていません")};
    QByteArray crOnly = store::exchangeHeader() + row;
    crOnly.replace('\n', '\r');
    QTest::newRow("CR only") << crOnly
                             << QStringList{QStringLiteral("1 行目: 行の途中に CR があります"),
                                            QStringLiteral("古い Mac")};
    QTest::newRow("30 bad rows") << bad
                                 << QStringList{QStringLiteral("22 行目: 項目が 3 個あります"),
                                                QStringLiteral("ほか 10 行にも誤りがあります")};
}

void TestCommands::importRefusesBadTables()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, says);
    const QString log = refusedImport(table);
    for (const QString& text : says)
        QVERIFY2(log.contains(text), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("23 行目")), qPrintable(log));
}

// A disk that fails while the ten row files are put in place: each row file
// holds the table or its old bytes, and the message says which.
void TestCommands::importTellsWhatAFailingDiskLeft_data()
{
    QTest::addColumn<QString>("call");
    // The shim matches paths holding the row file's name, or the data folder itself for the folder
    // sync.
    QTest::addColumn<int>("failing");        // the row file whose calls fail; -1: the folder
    QTest::addColumn<int>("firstUnchanged"); // the row files from here on keep their old bytes
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QString>("neverSays");
    // The folder sync fails after all ten are in place: every file holds the table, and the
    // message warns that a power cut could still lose it.
    QTest::newRow("folder sync") << "dirsync" << -1 << store::kRowFileCount
                                 << QStringList{QStringLiteral("十の行ファイルを表の内容（"),
                                                QStringLiteral("停電などがあると表の内容が失われることがあります"),
                                                store::rowFileName(0), store::rowFileName(9)}
                                 << QStringLiteral("元のまま");
    // The rename of row file 2 fails: rows 0 and 1 hold the table, 2 to 9 their old bytes.
    QTest::newRow("rename") << "rename" << 2 << 2
                            << QStringList{QStringLiteral("きこ.txt を書けませんでした"),
                                           QStringLiteral("表の内容になった行ファイルは あ行.txt、か.txt、"),
                                           QStringLiteral("元のままの行ファイルは きこ.txt、さし.txt、")}
                            << QStringLiteral("停電");
    QTest::newRow("fsync") << "fsync" << 9 << 9
                           << QStringList{QStringLiteral("ら行.txt を書けませんでした"),
                                          QStringLiteral("元のままの行ファイルは ら行.txt です")}
                           << QStringLiteral("停電");
    // A write failure on row file 6 still leaves row files 0 to 5 old, so every new file is
    // written before any of them is put in place.
    QTest::newRow("write") << "write" << 6 << 0
                           << QStringList{QStringLiteral("つの.txt を書けませんでした"),
                                          QStringLiteral("何も書いていません")}
                           << QStringLiteral("表の内容になった");
}

void TestCommands::importTellsWhatAFailingDiskLeft()
{
    QFETCH(QString, call);
    QFETCH(int, failing);
    QFETCH(int, firstUnchanged);
    QFETCH(QStringList, says);
    QFETCH(QString, neverSays);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    // Each old file holds its own name, so a file that was left or replaced wrongly shows which
    // one it is.
    auto old = [](int i) { return QByteArray("old ") + store::rowFileName(i).toUtf8(); };
    for (int i = 0; i < store::kRowFileCount; ++i)
        write(folder + u'/' + store::rowFileName(i), old(i));

    // The row file's bare name is the path pattern; for the folder sync the whole folder path is
    // used.
    const QProcessEnvironment env = failingCalls(call, failing < 0 ? folder : store::rowFileName(failing),
                                                 dir.filePath(QStringLiteral("faults.log")));
    const Run run =
        velunka({QStringLiteral("import"), QStringLiteral("--force"), sampleTable(), folder}, QString(), env);
    QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("faults.log"))), "the fault was never made");
    QCOMPARE(run.exitCode, 1);
    for (const QString& text : says)
        QVERIFY2(run.err.contains(text), qPrintable(run.err));
    QVERIFY2(!run.err.contains(neverSays), qPrintable(run.err));
    // Row files before firstUnchanged must hold the table, and the rest their old bytes.
    for (int i = 0; i < store::kRowFileCount; ++i)
        QCOMPARE(readBytes(folder + u'/' + store::rowFileName(i)), i < firstUnchanged ? sample(i) : old(i));
    // Beside the row files and the lock, the note of an import that stopped
    // part way, which the next look at the folder tells of.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QString::fromUtf16(store::kLockFileName));
    // Only a stop part way (2 or 9 here) leaves the note; with 0 or all 10 replaced there is none.
    const bool partWay = firstUnchanged > 0 && firstUnchanged < store::kRowFileCount;
    QCOMPARE(left.removeAll(QString::fromUtf16(store::kImportNoteName)), partWay ? 1 : 0);
    // After the lock and the note are removed, exactly the ten row files remain: no temporary file
    // is left.
    QCOMPARE(left.size(), store::kRowFileCount);
    const std::optional<store::UnfinishedImport> unfinished = store::readImportNote(QDir(folder));
    QCOMPARE(unfinished.has_value(), partWay);
    if (partWay) {
        // The note lists the replaced row files and the ones that still hold their old bytes, so
        // rename gives 2 and 8.
        QCOMPARE(unfinished->fromTable.size(), firstUnchanged);
        QCOMPARE(unfinished->old.size(), store::kRowFileCount - firstUnchanged);
        QVERIFY2(run.err.contains(QStringLiteral("velunka undo")), qPrintable(run.err));
        // check tells it too, until the import is finished or taken back.
        const Run checked = velunka({QStringLiteral("check"), folder});
        QCOMPARE(checked.exitCode, 1);
        const QString said = QString::fromUtf8(checked.out);
        QVERIFY2(said.contains(QStringLiteral("途中で止まっています。表の内容になった行ファイルは ") +
                               store::rowFileName(0)) &&
                     said.contains(QStringLiteral("元のままの行ファイルは ") + store::rowFileName(firstUnchanged)),
                 qPrintable(said));
        // Running the same import again with no fault completes it and removes the note, after
        // which check no longer mentions it.
        QCOMPARE(velunka({QStringLiteral("import"), QStringLiteral("--force"), sampleTable(), folder}).exitCode, 0);
        QVERIFY(!QFileInfo::exists(folder + u'/' + QString::fromUtf16(store::kImportNoteName)));
        QVERIFY(!QString::fromUtf8(velunka({QStringLiteral("check"), folder}).out).contains(u"途中で止まって"));
    }
}

namespace {

// A copy of the sample in dir.
void copySample(const QString& dir)
{
    for (int i = 0; i < store::kRowFileCount; ++i)
        write(dir + u'/' + store::rowFileName(i), sample(i));
}

QString firstName(int rowFile)
{
    // The name field starts each record, so the first fieldInfo(Namae).width bytes are the first
    // person's name, decoded and trimmed.
    return text::decodeTrimmed(sample(rowFile).first(store::fieldInfo(store::Field::Namae).width));
}

// The sample with a 登録 of 甘寧 in か and a 削除 of the first person of
// すそ, made as the window makes them.
void makeTwoChanges(const QString& dir)
{
    // mkpath, since the callers pass data/ under a temporary folder that does not exist yet.
    QVERIFY(QDir().mkpath(dir));
    copySample(dir);
    // Edits go through CardFile, as the window makes them, so the history records them exactly as
    // the window's edits.
    core::CardFile cards{QDir(dir)};
    // loadRow, insertAfter and remove return nothing on success, so each one is verified negated.
    QVERIFY(!cards.loadRow(1));
    edit::Card card;
    card.texts[store::Field::Namae] = QStringLiteral("甘寧");
    card.texts[store::Field::Yomi] = QStringLiteral("かんねい");
    // The 登録 is made first and the 削除 second, so they become changes 1 and 2 in that order.
    QVERIFY(!cards.insertAfter(0, card));
    QVERIFY(!cards.loadRow(4));
    // The first card of すそ must exist before it is removed.
    QVERIFY(cards.select(0).card);
    QVERIFY(!cards.remove(0));
}

} // namespace

// 登録 in か and 削除 in すそ as the window makes them; then the history
// names both, each by a number that stays its own, and the 削除 undone
// brings すそ.txt back byte for byte, once: an undo says what it did, and the
// change it took back is not taken back twice.
void TestCommands::historyListsTheWindowsChangesAndUndoTakesOneBack()
{
    QTemporaryDir dir;
    makeTwoChanges(dir.path());
    // makeTwoChanges only marks the test failed and returns, so the test stops here rather than go
    // on with a half-made folder.
    if (QTest::currentTestFailed())
        return;
    const QByteArray added = readBytes(dir.filePath(QStringLiteral("か.txt")));
    QVERIFY(added != sample(1));

    Run history = velunka({QStringLiteral("history"), dir.path()});
    QVERIFY2(history.exitCode == 0, qPrintable(history.err));
    // The newest change is listed first: the 削除 as 2, the 登録 as 1.
    QStringList lines = QString::fromUtf8(history.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // Each line starts with the number and two spaces, and holds the file, the kind and the name,
    // each separated by two spaces.
    QVERIFY2(lines[0].startsWith(u"2  ") && lines[0].contains(QStringLiteral("すそ.txt  削除  ") + firstName(4)),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(u"1  ") && lines[1].contains(QStringLiteral("か.txt  登録  甘寧")),
             qPrintable(lines[1]));

    const Run undo = velunka({QStringLiteral("undo"), QStringLiteral("2"), dir.path()});
    QVERIFY2(undo.exitCode == 0, qPrintable(undo.err));
    QVERIFY2(undo.err.contains(
                 QStringLiteral("変更 2（すそ.txt の削除 %1）を取り消しました: %1を戻しました。").arg(firstName(4))),
             qPrintable(undo.err));
    // The removed person is back with すそ.txt byte for byte, while か.txt keeps its 登録.
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("すそ.txt"))), sample(4));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("か.txt"))), added);

    // The numbers stay; the undo says what it did, the change that it is taken back.
    history = velunka({QStringLiteral("history"), dir.path()});
    lines = QString::fromUtf8(history.out).split(u'\n', Qt::SkipEmptyParts);
    // The undo is itself change 3 at the top, and change 2 is now marked as taken back by 3.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(u"3  ") &&
                 lines[0].contains(QStringLiteral("すそ.txt  取り消し  変更 2: %1を戻しました").arg(firstName(4))),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(u"2  ") && lines[1].endsWith(QStringLiteral("（変更 3 で取り消し済み）")),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(u"1  ") && lines[2].contains(QStringLiteral("か.txt  登録  甘寧")),
             qPrintable(lines[2]));

    // The same number again is refused with the reason; the person is not removed again.
    const Run again = velunka({QStringLiteral("undo"), QStringLiteral("2"), dir.path()});
    // The second undo of 2 is refused with exit 1 and the reason, and no new change is recorded:
    // still three lines.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("変更 3 で取り消し済みです。何も書いていません。")),
             qPrintable(again.err));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("すそ.txt"))), sample(4));
    QCOMPARE(velunka({QStringLiteral("history"), dir.path()}).out.count('\n'), 3);
}

// An 上書 line shows each field it changed, old → new, a long value cut
// short; the undo of it says whom it put back.
void TestCommands::historyShowsWhatAnOverwriteChanged()
{
    QTemporaryDir dir;
    copySample(dir.path());
    core::CardFile cards{QDir(dir.path())};
    QVERIFY(!cards.loadRow(1));
    // The first card of か, whose texts are copied whole so that only the two fields set below
    // differ.
    const std::optional<core::ShownCard> shown = cards.select(0).card;
    QVERIFY(shown);
    edit::Card card;
    card.texts = shown->texts;
    card.texts[store::Field::Bikou] = QStringLiteral("字は伯符。父の孫堅の死後、袁術のもとから江東へ渡った");
    card.texts[store::Field::Siin] = QString();
    QVERIFY(!cards.overwrite(card));
    const QString name = firstName(1);
    // The old 死因 must be non-empty, so the line shows a real value going to （空）.
    const QString oldSiin = shown->texts[store::Field::Siin].trimmed();
    QVERIFY(!oldSiin.isEmpty());

    const QString line = QString::fromUtf8(velunka({QStringLiteral("history"), dir.path()}).out).trimmed();
    QVERIFY2(line.startsWith(u"1  ") &&
                 line.contains(QStringLiteral("か.txt  上書  %1（死因: %2 → （空）、備考: ").arg(name, oldSiin)) &&
                 line.endsWith(QStringLiteral("… → 字は伯符。父の孫堅の死後…）")),
             qPrintable(line));
    const Run undo = velunka({QStringLiteral("undo"), QStringLiteral("1"), dir.path()});
    QVERIFY2(undo.err.contains(QStringLiteral("を取り消しました: %1を上書の前に戻しました。").arg(name)),
             qPrintable(undo.err));
    // Undoing the 上書 gives か.txt back byte for byte.
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("か.txt"))), sample(1));
}

// A version or row file that cannot be read ends the list with its name and
// the reason; what was listed before it stands, nothing is made up after it.
void TestCommands::historyStopsAtAFileItCannotRead_data()
{
    QTest::addColumn<QString>("failing"); // the calls fail on paths holding this, after the folder
    QTest::addColumn<QString>("named");   // how the message names the file
    // Reads fail on paths holding this suffix of the data folder: the row file itself, or version
    // 2's file in the history folder.
    QTest::newRow("row file") << "/すそ.txt"
                              << "/すそ.txt を読めませんでした";
    // The version's name in the message ends with its kind and row file, "-remove-すそ.txt".
    QTest::newRow("version") << "/.velunka-history/00000002-"
                             << "-remove-すそ.txt を読めませんでした";
}

void TestCommands::historyStopsAtAFileItCannotRead()
{
    QFETCH(QString, failing);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    makeTwoChanges(folder);
    if (QTest::currentTestFailed())
        return;

    const QProcessEnvironment env =
        failingCalls(QStringLiteral("read"), folder + failing, dir.filePath(QStringLiteral("faults.log")));
    const Run run = velunka({QStringLiteral("history"), folder}, QString(), env);
    QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("faults.log"))), "the fault was never made");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    // The failing read reports EIO, and the message must carry that reason's text.
    QVERIFY2(run.err.contains(core::reasonText(store::Fault::system(EIO))), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("履歴は途中までです")), qPrintable(run.err));
    // か.txt is compared before すそ.txt.
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    // Only change 1 is listed; change 2 is dropped rather than guessed at.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("か.txt  登録  甘寧")), qPrintable(lines[0]));
}

void TestCommands::unreadableHistoryIsSaidSo_data()
{
    QTest::addColumn<QString>("what"); // what keeps the history folder from being read
    QTest::addColumn<QString>("reason");
    // A plain file where the history folder should be gives NotAFolder; EACCES comes from the shim
    // failing the open.
    QTest::newRow("a plain file in its place") << "file" << core::reasonText({store::Fault::Kind::NotAFolder, 0});
    QTest::newRow("no permission") << "EACCES" << core::reasonText(store::Fault::system(EACCES));
}

// A history that cannot be read is not an empty one: history and undo say
// why and end badly, and nothing is written.
void TestCommands::unreadableHistoryIsSaidSo()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    makeTwoChanges(folder);
    if (QTest::currentTestFailed())
        return;
    const QString history = folder + u'/' + store::historyFolderName();
    QProcessEnvironment env = noDisplay();
    if (what == u"file") {
        // The history folder is removed and replaced by a plain file of the same name.
        QVERIFY(QDir(history).removeRecursively());
        write(history, "not a folder");
    } else {
        env = failingCalls(QStringLiteral("open"), history, dir.filePath(QStringLiteral("faults.log")));
        // VELUNKA_FAULT_ERRNO makes the shim fail the open with EACCES.
        env.insert(QStringLiteral("VELUNKA_FAULT_ERRNO"), what);
    }
    const QByteArray suso = readBytes(folder + QStringLiteral("/すそ.txt"));

    const Run list = velunka({QStringLiteral("history"), folder}, QString(), env);
    QCOMPARE(list.exitCode, 1);
    QVERIFY2(list.err.contains(QStringLiteral("を読めませんでした（%1）").arg(reason)), qPrintable(list.err));
    // The history must not claim there are no changes when it could not read them.
    QVERIFY2(!list.err.contains(QStringLiteral("変更がありません")), qPrintable(list.err));
    const Run undo = velunka({QStringLiteral("undo"), QStringLiteral("1"), folder}, QString(), env);
    QCOMPARE(undo.exitCode, 1);
    QVERIFY2(undo.err.contains(QStringLiteral("履歴を読めませんでした（%1）").arg(reason)), qPrintable(undo.err));
    // The undo that failed has left すそ.txt as it was.
    QCOMPARE(readBytes(folder + QStringLiteral("/すそ.txt")), suso);
}

// The window cannot do what these commands do: they say to close it and
// run the command again, not to use it, and write nothing.
void TestCommands::writingCommandsRefuseAFolderOpenInAWindow_data()
{
    // The data folder is appended to these arguments in the test.
    QTest::addColumn<QStringList>("arguments"); // before the folder
    QTest::newRow("undo") << QStringList{QStringLiteral("undo"), QStringLiteral("1")};
    QTest::newRow("import") << QStringList{QStringLiteral("import"), QStringLiteral("--force"), sampleTable()};
    QTest::newRow("sort") << QStringList{QStringLiteral("sort")};
}

void TestCommands::writingCommandsRefuseAFolderOpenInAWindow()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    copySample(dir.path());
    // Removing record 1 through the history makes one version, so undo 1 has a change to take
    // back.
    QVERIFY(store::rewriteWithHistory(dir.filePath(QStringLiteral("か.txt")), {store::RowEdit::Kind::Remove, 1, {}, {}})
                .ok());
    const QByteArray before = readBytes(dir.filePath(QStringLiteral("か.txt")));
    // Holding the folder's lock stands in for an open window.
    store::FolderLock lock(dir.filePath(core::kLockFileName));
    QVERIFY(lock.isLocked());
    // The << appends the folder to the row's arguments.
    const Run run = velunka(arguments << dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"ウィンドウを閉じてから") && run.err.contains(u"もう一度実行してください") &&
                 !run.err.contains(u"使ってください"),
             qPrintable(run.err));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("か.txt"))), before);
    // Still one version, so the refused command recorded nothing in the history.
    QCOMPARE(store::listVersions(QDir(dir.path())).size(), 1);
}

// html only reads: a folder open in a window gives its page all the same,
// and is left as it was.
void TestCommands::htmlReadsAFolderOpenInAWindow()
{
    QTemporaryDir dir;
    copySample(dir.path());
    // Locked as a window would hold it, yet html must still give its page.
    store::FolderLock lock(dir.filePath(core::kLockFileName));
    QVERIFY(lock.isLocked());
    const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Run run = velunka({QStringLiteral("html"), dir.path()});
    QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), qPrintable(run.err));
    TextLog log;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(cli::runHtml(QStringLiteral(SAMPLE_DIR), QString(), QDir::current(), out, log), 0);
    // The folder is a copy of the sample, so its persons must equal the in-process page of the
    // sample.
    QCOMPARE(pagePersons(run.out), pagePersons(out.data()));
    // The same entries, hidden ones included, so html neither took the lock nor left anything
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
    for (int i = 0; i < store::kRowFileCount; ++i)
        QCOMPARE(readBytes(dir.filePath(store::rowFileName(i))), sample(i));
}

namespace {

// The sample in dir with two things for check to find: in か.txt a person
// whose reading belongs to すそ.txt, and ら行.txt ending in 100 bytes of a
// record. Returns what the two files then hold.
std::pair<QByteArray, QByteArray> sampleWithTwoFindings(const QString& dir)
{
    copySample(dir);
    store::PersonRecord soso;
    soso[store::Field::Namae] = QStringLiteral("曹操");
    soso[store::Field::Yomi] = QStringLiteral("そうそう");
    // 曹操 read そうそう is added to か.txt, while that reading belongs to すそ.txt.
    const QByteArray ka = sample(1) + *store::buildRecordForm(soso);
    write(QDir(dir).filePath(QStringLiteral("か.txt")), ka);
    // 100 spaces after ら行's records make a tail too short for a record.
    const QByteArray ra = sample(9) + QByteArray(100, ' ');
    write(QDir(dir).filePath(QStringLiteral("ら行.txt")), ra);
    return {ka, ra};
}

} // namespace

// A person whose reading belongs to another row file and a torn tail are
// named; the sample has nothing to report; nothing is changed.
void TestCommands::checkFindsWhatIsWrong()
{
    const Run clean = velunka({QStringLiteral("check"), QStringLiteral(SAMPLE_DIR)});
    // The sample itself gives exit 0 with no output at all.
    QVERIFY2(clean.exitCode == 0, qPrintable(QString::fromUtf8(clean.out) + clean.err));
    QVERIFY(clean.out.isEmpty());

    QTemporaryDir dir;
    const auto [ka, ra] = sampleWithTwoFindings(dir.path());
    const Run run = velunka({QStringLiteral("check"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    // One line for each finding, in row file order: か before ら行.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(u"か.txt: ") && lines[0].contains(u"曹操") && lines[0].contains(u"すそ.txt"),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(u"ら行.txt: ") && lines[1].contains(u"100 バイト"), qPrintable(lines[1]));
    // check only reads: both files keep the bytes they were given.
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("か.txt"))), ka);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("ら行.txt"))), ra);
}

// A row file or the history folder that cannot be read is named with the
// reason, in its place; what comes before and after it is looked over all
// the same.
void TestCommands::checkNamesAFileItCannotRead_data()
{
    QTest::addColumn<QString>("call");    // fails
    QTest::addColumn<QString>("failing"); // on paths holding this
    QTest::addColumn<QString>("line");    // what is said of it, %1 the reason
    QTest::addColumn<int>("at");          // on which line
    // すそ comes between か and ら行 in row order, so its line is at index 1.
    QTest::newRow("row file") << "read"
                              << "/すそ.txt"
                              << "すそ.txt: 読めません（%1）" << 1;
    // The history folder is told after the row files, so its line is at index 2.
    QTest::newRow("history folder") << "open"
                                    << "/.velunka-history"
                                    << ".velunka-history: 履歴のフォルダーを読めません（%1）" << 2;
}

void TestCommands::checkNamesAFileItCannotRead()
{
    QFETCH(QString, call);
    QFETCH(QString, failing);
    QFETCH(QString, line);
    QFETCH(int, at);
    QTemporaryDir dir;
    sampleWithTwoFindings(dir.path());
    // The history folder must exist so its open is attempted and can fail.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".velunka-history")));
    const QProcessEnvironment env = failingCalls(call, failing, dir.filePath(QStringLiteral("faults.log")));
    const Run run = velunka({QStringLiteral("check"), dir.path()}, QString(), env);
    QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("faults.log"))), "the fault was never made");
    QCOMPARE(run.exitCode, 1);
    QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // takeAt removes the expected line, leaving the two findings at indexes 0 and 1.
    QCOMPARE(lines.takeAt(at), line.arg(core::reasonText(store::Fault::system(EIO))));
    QVERIFY2(lines[0].startsWith(u"か.txt: ") && lines[0].contains(u"曹操"), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(u"ら行.txt: ") && lines[1].contains(u"100 バイト"), qPrintable(lines[1]));
}

// Each kind of finding in the words it is told in, one line each, in the
// order of the records, the folder's leftovers last.
void TestCommands::checkSaysEachFindingInOneLine()
{
    // A record with only a name and a reading, made with buildRecordForm.
    const auto person = [](const QString& name, const QString& yomi) {
        store::PersonRecord r;
        r[store::Field::Namae] = name;
        r[store::Field::Yomi] = yomi;
        return *store::buildRecordForm(r);
    };
    const QByteArray kaku = person(QStringLiteral("郭嘉"), QStringLiteral("かくか"));
    QByteArray nul = kaku;
    // The first four bytes set to NUL make a name that starts with a 0 byte.
    nul.replace(0, 4, QByteArray(4, '\0'));
    QByteArray bad = person(QStringLiteral("夏侯惇"), QStringLiteral("かこうとん"));
    bad[300] = char(0xFF); // in 備考
    store::PersonRecord kanu;
    kanu[store::Field::Namae] = QStringLiteral("関羽");
    kanu[store::Field::Yomi] = QStringLiteral("かんう");
    kanu[store::Field::Seinen] = QStringLiteral("220");
    kanu[store::Field::Botunen] = QStringLiteral("160?");
    QTemporaryDir dir;
    // Records in order: 1 郭嘉, 2 no name, 3 NUL name, 4 a bad byte, 5 a reading from すそ, 6 郭嘉
    // again, 7 a katakana reading, 8 died before born, then 100 bytes.
    write(dir.filePath(QStringLiteral("か.txt")), kaku + person(QString(), QStringLiteral("かく")) + nul + bad +
                                                      person(QStringLiteral("曹操"), QStringLiteral("そうそう")) +
                                                      kaku +
                                                      person(QStringLiteral("孫権"), QStringLiteral("ソンケン")) +
                                                      *store::buildRecordForm(kanu) + kaku.first(100));
    // Files named like an interrupted save, one beside the row files and one in the history
    // folder.
    write(dir.filePath(QStringLiteral(".か.txt.velunka-Ab12Cd")), "x");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".velunka-history")));
    write(dir.filePath(QStringLiteral(".velunka-history/.copy-3kq9")), "x");
    const Run run = velunka({QStringLiteral("check"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    // Record 1 has no finding of its own: the duplicate is told at record 6. The leftovers come
    // last, and the final empty string is what follows the last line feed.
    QCOMPARE(
        QString::fromUtf8(run.out).split(u'\n'),
        (QStringList{
            QStringLiteral("か.txt: 記録 2 の名前が空です（一覧では空の行になります）"),
            QStringLiteral("か.txt: 記録 3 の名前が 0 のバイトで始まっています（一覧に出ません）"),
            QStringLiteral("か.txt: 記録 4（夏侯惇） の備考に Shift-JIS で読めないバイトがあります"),
            QStringLiteral("か.txt: 記録 5（曹操） の読みは すそ.txt のものです（読みで検索しても見つかりません）"),
            QStringLiteral("か.txt: 記録 6（郭嘉） と記録 1 の名前が同じです"
                           "（同じ名前の別の人物か、二度登録したものかを確かめてください）"),
            QStringLiteral("か.txt: 記録 7（孫権） の読み「ソンケン」は、どの行のかなでも始まっていません"
                           "（読みで検索しても見つかりません）"),
            QStringLiteral(
                "か.txt: 記録 8（関羽） の没年「160?」が生年「220」より前です（紀元前の年には - を付けます）"),
            QStringLiteral("か.txt: 記録 9 の途中で終わっています（最後の 100 バイトは一人分に足りません）"),
            QStringLiteral(".か.txt.velunka-Ab12Cd: 保存が途中で止まったときの一時ファイルです"),
            QStringLiteral(".velunka-history/.copy-3kq9: 保存が途中で止まったときの一時ファイルです"), QString()}));
}

// A row file with more findings of one kind than are listed: the first
// hundred of them, a finding of another kind in its place, then how many
// more there are.
void TestCommands::checkListsAHundredOfAKind_data()
{
    QTest::addColumn<QByteArray>("records"); // 1,103 with a finding of one kind each
    QTest::addColumn<QString>("listed");     // each of the first hundred, %1 its number
    QTest::addColumn<QString>("counted");    // the rest
    // Records 1 to 1,103, each named 人 and its number, with these fields.
    const auto many = [](QString yomi, QString seinen, QString botunen, bool named = true) {
        QByteArray records;
        for (int n = 1; n <= 1103; ++n) {
            store::PersonRecord r;
            r[store::Field::Namae] = named ? QStringLiteral("人%1").arg(n) : QString();
            r[store::Field::Yomi] = yomi;
            r[store::Field::Seinen] = seinen;
            r[store::Field::Botunen] = botunen;
            records += *store::buildRecordForm(r);
        }
        return records;
    };
    QTest::newRow("empty names") << many(QString(), QString(), QString(), false)
                                 << QStringLiteral("記録 %1 の名前が空です（一覧では空の行になります）")
                                 << QStringLiteral("名前が空の記録は、ほか 1,003 件あります");
    QTest::newRow("readings no row is for")
        << many(QStringLiteral("ソンケン"), QString(), QString())
        << QStringLiteral("記録 %1（人%1） の読み「ソンケン」は、どの行のかなでも始まっていません"
                          "（読みで検索しても見つかりません）")
        << QStringLiteral("読みがどの行のかなでも始まっていない記録は、ほか 1,003 件あります");
    QTest::newRow("died before born") << many(QStringLiteral("あ"), QStringLiteral("220"), QStringLiteral("160"))
                                      << QStringLiteral("記録 %1（人%1） の没年「160」が生年「220」より前です"
                                                        "（紀元前の年には - を付けます）")
                                      << QStringLiteral("没年が生年より前の記録は、ほか 1,003 件あります");
}

void TestCommands::checkListsAHundredOfAKind()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, listed);
    QFETCH(QString, counted);
    store::PersonRecord soso;
    soso[store::Field::Namae] = QStringLiteral("曹操");
    soso[store::Field::Yomi] = QStringLiteral("そうそう");
    QTemporaryDir dir;
    // 曹操 appended to あ行 is record 1,104, a finding of another kind.
    write(dir.filePath(QStringLiteral("あ行.txt")), records + *store::buildRecordForm(soso));
    const Run run = velunka({QStringLiteral("check"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    QStringList expected;
    for (int n = 1; n <= 100; ++n)
        expected.append(QStringLiteral("あ行.txt: ") + listed.arg(n));
    // The other-kind finding comes after the first hundred of the row's kind and before their
    // count.
    expected +=
        {QStringLiteral("あ行.txt: 記録 1104（曹操） の読みは すそ.txt のものです（読みで検索しても見つかりません）"),
         QStringLiteral("あ行.txt: ") + counted, QString()};
    QCOMPARE(QString::fromUtf8(run.out).split(u'\n'), expected);
}

// Control characters in a name would work on the terminal (ESC ] 0 ; ... BEL
// sets its title); check and history write them, and a byte that does not
// read, as \xHH.
void TestCommands::namesReachTheTerminalEscaped_data()
{
    QTest::addColumn<QByteArray>("name"); // as the row file holds it
    QTest::addColumn<QString>("shown");
    const auto cp932 = [](const QString& text) { return text::encodeCp932(text).bytes; };
    // ESC ] 0 ; ... BEL would set the terminal's title; both bytes must come out as \x escapes.
    QTest::newRow("ESC and BEL") << cp932(QStringLiteral("曹\x1B]0;乗っ取り\x07操"))
                                 << QStringLiteral("曹\\x1B]0;乗っ取り\\x07操");
    // Unlike the page's \n, check and history show CR LF as two hex escapes.
    QTest::newRow("CR LF") << cp932(QStringLiteral("劉\r\n備")) << QStringLiteral("劉\\x0D\\x0A備");
    QTest::newRow("TAB") << cp932(QStringLiteral("関\t羽")) << QStringLiteral("関\\x09羽");
    QTest::newRow("DEL") << cp932(QStringLiteral("張\x7F飛")) << QStringLiteral("張\\x7F飛");
    QTest::newRow("a byte that does not read")
        << cp932(QStringLiteral("孫")) + "\x80" + cp932(QStringLiteral("権")) << QStringLiteral("孫\\x80権");
}

void TestCommands::namesReachTheTerminalEscaped()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    // Each line is its words and nothing that works on a terminal.
    const auto plain = [](const QByteArray& out) {
        const QString text = QString::fromUtf8(out);
        return std::none_of(text.begin(), text.end(), [](QChar c) {
            return c != u'\n' && (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0));
        });
    };
    store::PersonRecord kaku;
    kaku[store::Field::Namae] = QStringLiteral("郭嘉");
    QByteArray named = *store::buildRecordForm(kaku);
    // The name is padded with spaces and cut to 20 bytes, then put over the first 20 bytes of a
    // copy of the record.
    named.replace(0, 20, (name + QByteArray(20, ' ')).first(20));
    QTemporaryDir dir;
    const QString ka = dir.filePath(QStringLiteral("か.txt"));
    // The file starts with one plain 郭嘉, which the two inserts follow.
    write(ka, *store::buildRecordForm(kaku));
    // Two 登録 of the person: a change each, and one name twice.
    for (const store::RecordNumber after : {1, 2})
        QVERIFY(store::rewriteWithHistory(ka, {store::RowEdit::Kind::InsertAfter, after, named, {}}).ok());

    const Run history = velunka({QStringLiteral("history"), dir.path()});
    QVERIFY2(history.exitCode == 0, qPrintable(history.err));
    // Percent-encoding makes any control byte visible in the failure message.
    QVERIFY2(plain(history.out), history.out.toPercentEncoding().constData());
    const QStringList changes = QString::fromUtf8(history.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(changes.size(), 2);
    for (const QString& change : changes)
        QVERIFY2(change.endsWith(QStringLiteral("  か.txt  登録  ") + shown), qPrintable(change));

    const Run check = velunka({QStringLiteral("check"), dir.path()});
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(plain(check.out), check.out.toPercentEncoding().constData());
    const QStringList found = QString::fromUtf8(check.out).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(found.contains(QStringLiteral("か.txt: 記録 3（%1） と記録 2 の名前が同じです"
                                           "（同じ名前の別の人物か、二度登録したものかを確かめてください）")
                                .arg(shown)),
             qPrintable(found.join(u'\n')));
}

// An undo whose reads fail part way writes nothing and says why; once the
// reads go through, it takes the change back. The reads of すそ.txt and of its
// versions fail after the first 0, 1, 2, ... of them.
void TestCommands::undoWritesNothingItCouldNotRead_data()
{
    // true swaps two records, which undo 1 restores from the version's bytes; false undoes the 削除
    // (change 2) of makeTwoChanges.
    QTest::addColumn<bool>("many"); // a change of many records, taken back by the version's bytes
    QTest::newRow("one record") << false;
    QTest::newRow("many records") << true;
}

void TestCommands::undoWritesNothingItCouldNotRead()
{
    QFETCH(bool, many);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const QString suso = QDir(folder).filePath(QStringLiteral("すそ.txt"));
    if (many) {
        copySample(folder);
        // The first two persons change places: a change of two records.
        QByteArray swapped = sample(4);
        swapped = swapped.sliced(store::kRecordSize, store::kRecordSize) + swapped.first(store::kRecordSize) +
                  swapped.sliced(2 * store::kRecordSize);
        // ReplacementFile with a history keeper records the swap as a change; open, writeAll and
        // commit each report through fault.
        store::ReplacementFile replacement(suso, store::historyKeeper(suso, store::ChangeKind::Other));
        store::Fault fault;
        QVERIFY(replacement.open(&fault) && store::writeAll(replacement.device(), swapped, &fault) &&
                replacement.commit(&fault));
    } else {
        makeTwoChanges(folder);
        if (QTest::currentTestFailed())
            return;
    }
    const QByteArray changed = readBytes(suso);
    QVERIFY(changed != sample(4));

    // after is how many reads of すそ.txt succeed before they fail; each pass allows one more read
    // until the undo succeeds.
    int after = 0;
    for (;; ++after) {
        // Stops a loop that would never end if the undo kept failing.
        QVERIFY2(after < 500, "the undo never got through");
        QProcessEnvironment env = failingCalls(QStringLiteral("read"), QStringLiteral("すそ.txt"),
                                               dir.filePath(QStringLiteral("faults.log")));
        env.insert(QStringLiteral("VELUNKA_FAULT_AFTER"), QString::number(after));
        const Run run =
            velunka({QStringLiteral("undo"), many ? QStringLiteral("1") : QStringLiteral("2"), folder}, QString(), env);
        if (run.exitCode == 0)
            break;
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(core::reasonText(store::Fault::system(EIO))), qPrintable(run.err));
        // Every failed undo must leave the changed file exactly as it was.
        QCOMPARE(readBytes(suso), changed);
    }
    // At least one pass must have failed, which shows the reads really were made to fail.
    QVERIFY2(after > 0, "no read failed");
    QCOMPARE(readBytes(suso), sample(4));
}

void TestCommands::parseSort_data()
{
    QTest::addColumn<QStringList>("arguments"); // after sort
    QTest::addColumn<QString>("folder");
    // rows lists the row numbers in ascending order, whatever order they were named in.
    QTest::addColumn<QList<int>>("rows"); // empty: all ten; {-1}: refused
    QTest::newRow("all") << QStringList{} << QString() << QList<int>{};
    QTest::newRow("folder") << QStringList{QStringLiteral("d")} << QStringLiteral("d") << QList<int>{};
    // A file name and a row caption can be mixed; すそ.txt and あお give rows 4 and 0, stored as 0
    // then 4.
    QTest::newRow("a file name and a caption")
        << QStringList{QStringLiteral("d"), QStringLiteral("すそ.txt"), QStringLiteral("あお")} << QStringLiteral("d")
        << QList<int>{0, 4};
    // When the first word is a row, no folder is taken.
    QTest::newRow("a row, no folder") << QStringList{QStringLiteral("か")} << QString() << QList<int>{1};
    // The same row named twice appears once.
    QTest::newRow("a row twice") << QStringList{QStringLiteral("か.txt"), QStringLiteral("か")} << QString()
                                 << QList<int>{1};
    QTest::newRow("a folder named like a row")
        << QStringList{QStringLiteral("./か")} << QStringLiteral("./か") << QList<int>{};
    QTest::newRow("no row") << QStringList{QStringLiteral("d"), QStringLiteral("x")} << QString() << QList<int>{-1};
    // The file name without .txt is neither a row nor a caption, so it is refused.
    QTest::newRow("a file name cut short")
        << QStringList{QStringLiteral("d"), QStringLiteral("あ行")} << QString() << QList<int>{-1};
    // A folder after a row is refused: the folder, if given, comes first.
    QTest::newRow("the folder after a row")
        << QStringList{QStringLiteral("か"), QStringLiteral("d")} << QString() << QList<int>{-1};
    // Each row button's caption, as the window shows it.
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString caption = QString::fromUtf16(window::layout::kRowButtons[size_t(i)].caption);
        QTest::newRow(qPrintable(caption)) << QStringList{caption} << QString() << QList<int>{i};
    }
}

void TestCommands::parseSort()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QList<int>, rows);
    const CommandLine line =
        cli::parseCommandLine(QStringList{QStringLiteral("velunka"), QStringLiteral("sort")} + arguments);
    if (rows == QList<int>{-1}) {
        QCOMPARE(line.action, CommandLine::Action::Error);
        // Words that name no row are refused with a message saying they are not rows.
        QVERIFY2(line.error.contains(u"は行ではありません"), qPrintable(line.error));
        return;
    }
    QCOMPARE(line.action, CommandLine::Action::Sort);
    QCOMPARE(line.folder, folder);
    QCOMPARE(line.rows, rows);
}

namespace {

// A row file's whole records, one by one.
QByteArrayList recordsOf(const QByteArray& bytes)
{
    QByteArrayList records;
    // Only whole records are taken; a tail shorter than kRecordSize is dropped.
    for (qsizetype at = 0; at + store::kRecordSize <= bytes.size(); at += store::kRecordSize)
        records.append(bytes.sliced(at, store::kRecordSize));
    return records;
}

// The first column of the history line that ends with what.
QString changeNumber(const QString& folder, const QString& what)
{
    // Runs history on the folder and returns the first space-separated column of the first line
    // holding what.
    const QStringList lines =
        QString::fromUtf8(velunka({QStringLiteral("history"), folder}).out).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.contains(what))
            return line.section(u' ', 0, 0);
    }
    // A marker that no undo accepts, so a missing change shows up as a failed undo.
    return QStringLiteral("<none>");
}

} // namespace

// The row files named come out in the order of their readings, the others
// as they were; a second sort finds them in order and writes nothing; each
// sort is a change in the history that undo takes back. A folder open in a
// window is not sorted.
void TestCommands::sortOrdersRowFilesAndUndoTakesItBack()
{
    QTemporaryDir dir;
    copySample(dir.path());
    const QString ka = dir.filePath(QStringLiteral("か.txt"));
    {
        // The lock lasts only within this block, so the sort below runs on an unlocked folder.
        store::FolderLock lock(dir.filePath(core::kLockFileName));
        QVERIFY(lock.isLocked());
        QCOMPARE(velunka({QStringLiteral("sort"), dir.path()}).exitCode, 1);
        QCOMPARE(readBytes(ka), sample(1));
    }
    // かきこ is not a row, so it is a wrong command line with exit 2.
    QCOMPARE(velunka({QStringLiteral("sort"), dir.path(), QStringLiteral("かきこ")}).exitCode, 2);

    const Run run = velunka({QStringLiteral("sort"), dir.path(), QStringLiteral("すそ.txt"), QStringLiteral("か")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The message lists the two row files in row order, although they were named the other way
    // round.
    QVERIFY2(run.err.contains(QStringLiteral("か.txt、すそ.txt を読みと名前の順に並べ替えました")),
             qPrintable(run.err));
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QByteArray now = readBytes(dir.filePath(store::rowFileName(i)));
        if (i != 1 && i != 4) {
            QCOMPARE(now, sample(i));
            continue;
        }
        QByteArrayList records = recordsOf(now);
        QStringList readings;
        for (const QByteArray& record : records)
            readings.append(text::decodeTrimmed(store::fieldBytes(record, store::Field::Yomi)));
        // Readings are compared with QString's order, which sorted files must match.
        QVERIFY2(std::is_sorted(readings.begin(), readings.end()), qPrintable(readings.join(u' ')));
        QByteArrayList before = recordsOf(sample(i));
        // Sorting both record lists shows the sort only reordered the records: none lost or added.
        std::sort(records.begin(), records.end());
        std::sort(before.begin(), before.end());
        QCOMPARE(records, before);
    }
    const QByteArray sorted = readBytes(ka);
    // The file's identity before the second sort, to show that sort did not replace the file.
    const store::FileIdentity file = store::identityOf(QFile::encodeName(ka));
    const Run again = velunka({QStringLiteral("sort"), dir.path(), QStringLiteral("か")});
    QVERIFY2(again.exitCode == 0 && again.err.contains(QStringLiteral("か.txt は、読みと名前の順に並んでいます")),
             qPrintable(again.err));
    QCOMPARE(store::identityOf(QFile::encodeName(ka)), file);

    const QString number = changeNumber(dir.path(), QStringLiteral("  か.txt  並べ替え  "));
    // Two changes, one for each row file sorted; the second sort added none.
    QCOMPARE(store::listChanges(QDir(dir.path())).changes.size(), 2);
    const Run undo = velunka({QStringLiteral("undo"), number, dir.path()});
    QVERIFY2(undo.exitCode == 0, qPrintable(undo.err));
    QCOMPARE(readBytes(ka), sample(1));
    // The sort must have changed か.txt, or else getting back to sample(1) would prove nothing
    // about the undo.
    QVERIFY(sorted != sample(1));
}

// A disk that fails part way through: the row files before the failing one
// are sorted, it and those after it hold what they held, and the message
// says which are which.
void TestCommands::sortTellsWhatAFailingDiskLeft_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("failing");        // the row file whose calls fail; -1: the folder
    QTest::addColumn<int>("firstUnchanged"); // the row files from here on keep their order
    QTest::addColumn<QStringList>("says");
    // A rename failure on row file 2 leaves rows 0 and 1 sorted and the rest as they were.
    QTest::newRow("rename") << "rename" << 2 << 2
                            << QStringList{QStringLiteral("きこ.txt を書けませんでした"),
                                           QStringLiteral("並べ替えた行ファイルは あ行.txt、か.txt で、"
                                                          "ほかの行ファイルは元のままです")};
    QTest::newRow("write") << "write" << 0 << 0
                           << QStringList{QStringLiteral("あ行.txt を書けませんでした"),
                                          QStringLiteral("どの行ファイルも元のままです")};
    // The folder sync fails after all ten are sorted, so the message warns they may go back to the
    // old order after a power cut.
    QTest::newRow("folder sync") << "dirsync" << -1 << store::kRowFileCount
                                 << QStringList{QStringLiteral("を読みと名前の順に並べ替えました"),
                                                QStringLiteral("停電などがあると元の順に戻ることがあります")};
}

void TestCommands::sortTellsWhatAFailingDiskLeft()
{
    QFETCH(QString, call);
    QFETCH(int, failing);
    QFETCH(int, firstUnchanged);
    QFETCH(QStringList, says);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    // A second copy is sorted in-process, to give the expected bytes of each sorted file.
    const QString sorted = dir.filePath(QStringLiteral("sorted"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(sorted));
    copySample(folder);
    copySample(sorted);
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString path = sorted + u'/' + store::rowFileName(i);
        // No sample row file is in order to start with, so every comparison below shows a real
        // change.
        QVERIFY(!store::sortRowFile(path, store::historyKeeper(path, store::ChangeKind::Sort)).inOrder);
    }

    const QProcessEnvironment env = failingCalls(call, failing < 0 ? folder : store::rowFileName(failing),
                                                 dir.filePath(QStringLiteral("faults.log")));
    const Run run = velunka({QStringLiteral("sort"), folder}, QString(), env);
    QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("faults.log"))), "the fault was never made");
    QCOMPARE(run.exitCode, 1);
    for (const QString& text : says)
        QVERIFY2(run.err.contains(text), qPrintable(run.err));
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString name = u'/' + store::rowFileName(i);
        // Row files before firstUnchanged must match the sorted copy, and the rest the sample.
        QCOMPARE(readBytes(folder + name), i < firstUnchanged ? readBytes(sorted + name) : sample(i));
    }
}

// Every problem, as each command and the window would tell it, with every
// detail filled in and the system's reasons that are in words.
void TestCommands::everyMessageIsJapanese_data()
{
    using Problem = core::Problem;
    QTest::addColumn<Problem>("problem");
    // A system reason with text and one of the store's own kinds, each paired with every problem.
    const QList<store::Fault> faults{
        store::Fault::system(EIO), store::Fault::system(ENOSPC), {store::Fault::Kind::LinkOutsideFolder, 0}};
    // Loops over the Work values up to Start and the kinds up to WindowPartMissing, three faults
    // each, one row per combination.
    for (int work = 0; work <= int(Problem::Work::Start); ++work) {
        for (int kind = 0; kind <= int(Problem::Kind::WindowPartMissing); ++kind) {
            for (const store::Fault& fault : faults) {
                // Every detail is filled in, so any message using any part of a Problem has a
                // value there.
                Problem p{Problem::Kind(kind), QStringLiteral("か.txt"), fault};
                p.work = Problem::Work(work);
                p.names = {QStringLiteral("あ行.txt"), QStringLiteral("か.txt")};
                p.others = {QStringLiteral("ら行.txt")};
                p.number = 3;
                p.undoneBy = 4;
                p.leftOut = {{QStringLiteral("さし.txt"), fault}};
                p.inTheWay = {{QStringLiteral("か.txt"), Problem::InTheWay::OldName},
                              {QStringLiteral("さし.txt"), Problem::InTheWay::NotAFile},
                              {QStringLiteral("すそ.txt"), Problem::InTheWay::HoldsPersons}};
                p.unsynced = p.changedWhileSaving = p.notKept = {{QStringLiteral("たち.txt")}, fault};
                p.legacy = {
                    {QStringLiteral("は行.txt")}, {QStringLiteral("まよ.txt")}, {{QStringLiteral("つの.txt"), EIO}}};
                p.unfinished = {{QStringLiteral("あ行.txt")}, {QStringLiteral("か.txt")}, {QStringLiteral("か.txt")}};
                p.tableError.what = store::ExchangeError::What::TooLong;
                p.tableError.line = 2;
                p.change.version.rowFile = 1;
                p.change.version.kind = store::ChangeKind::Remove;
                p.change.difference.shape = store::RecordDifference::Shape::Removed;
                QTest::addRow("work %d kind %d fault %d", work, kind, int(fault.kind)) << p;
            }
        }
    }
}

void TestCommands::everyMessageIsJapanese()
{
    QFETCH(core::Problem, problem);
    // The file names and the folder given are the user's, not words.
    QString text = problem.text();
    text.remove(core::displayPath(problem.fileName))
        .remove(core::displayPath(QFileInfo(problem.fileName).path()))
        .remove(QStringLiteral(".txt"));
    // The words a user types (commands, options, names of encodings and line
    // ends) are the only Latin ones.
    static const QStringList kTyped{
        QStringLiteral("velunka"), QStringLiteral("Velunka"), QStringLiteral("history"), QStringLiteral("undo"),
        QStringLiteral("import"),  QStringLiteral("export"),  QStringLiteral("force"),   QStringLiteral("Shift"),
        QStringLiteral("JIS"),     QStringLiteral("CP"),      QStringLiteral("UTF"),     QStringLiteral("LF"),
        QStringLiteral("CR"),      QStringLiteral("Mac"),     QStringLiteral("xHH"),     QStringLiteral("FIFO")};
    // Any run of two or more Latin letters must be one of the typed words; single letters pass.
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{2,}"));
    for (const QRegularExpressionMatch& word : kWord.globalMatch(text))
        QVERIFY2(kTyped.contains(word.captured()), qPrintable(text));
    // Every problem must also have a non-empty title.
    QVERIFY(!problem.title().isEmpty());
}

// Runs the tests under a QCoreApplication with no GUI, as the commands being tested do.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
