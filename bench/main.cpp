// The benchmark: full-capacity row files, the real window driven offscreen,
// and every figure set beside a baseline timed in the same run.

#include "bench/dataset.h"
#include "bench/driver.h"
#include "bench/failure.h"
#include "bench/process.h"
#include "bench/table.h"

#include "store/history.h"
#include "store/personrecord.h"
#include "store/recordform.h"
#include "store/rowedit.h"
#include "store/rowfiles.h"
#include "text/cp932.h"
#include "text/trim.h"
#include "window/app.h"
#include "window/layout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#ifndef VELUNKA_BUILD_TYPE
// Printed in the header as the build type; it stays empty unless the build defines it.
#define VELUNKA_BUILD_TYPE ""
#endif

namespace {

using bench::fail;
using bench::Row;

// A row file is used up to record 32,767, the reach of the window's counter.
constexpr int kFullRecords = 32767;
// Records per row file for --small.
constexpr int kSmallRecords = 100;
// Figure 8's row file: a million records, 638 MB.
constexpr int kLargeRecords = 1000000;
// Records of the large か.txt of figures 8, 9c and 10 under --small.
constexpr int kSmallLargeRecords = 1000;

// Printed to standard output for --help and to standard error for an unknown argument or an option
// missing its value.
const char kHelp[] = R"(Usage: velunka_bench [--small] [--runs N] [--records N] [--large-records N]
                     [--only LIST] [--tmp DIR] [--verbose]

Generates ten row files of 32,767 records each (327,670 persons) in a
temporary folder, drives the real window offscreen over them, and prints one
table: each figure's median time beside the median of a baseline timed in the
same run, their ratio and the goal. Absolute times on a shared machine say
little; the ratios are what to compare.

  --small     100 records per file (figure 8: 1,000) and fewer runs: a smoke
              run that finishes in seconds (CI runs it; it never judges the
              ratios).
  --runs N    timed runs per figure after one warm-up (default 7, --small 3).
  --records N records per row file (default 32767, --small 100), for a
              shorter run under a profiler.
  --large-records N
              records in the か.txt of figures 8 and 10 (default 1000000,
              --small 1000).
  --only LIST only these figures, e.g. --only 1,2 (6 and 7 run together).
  --tmp DIR   make the temporary folder in DIR (default: the system's temp
              folder). The 登録, 削除 and 上書 figures fsync, so the disk under
              it matters; figures 8 and 10 need some 1.3 GB there.
  --verbose   also print every timed run.
  --help      this text.

Figures and baselines:
  1  名前 search (mode 2) for a name that occurs once, all ten files,
     results in List2            vs. LC_ALL=C grep -F -c over the ten files
  2  著作 search (mode 7) with an empty text: every person in List2
                                 vs. the same grep
  3  読み search for そう in すそ.txt  vs. that grep over すそ.txt
  4  row button すそ: every name of the file in List1
                                 vs. cat すそ.txt > /dev/null
  5  登録, 削除 and 上書 in the middle of か.txt
                                 vs. read the file, write the new bytes to a
                                 temporary file, fsync it, rename, fsync the
                                 folder (the program's own sync calls)
  6  start-up to the shown window (velunka_startup_probe, whole process)
                                 vs. the same on ten empty row files (6′)
  7  peak memory of the start-up probe
                                 vs. an empty QMainWindow (velunka_bare_probe)
  7′ the same peak memory    vs. the start-up probe on ten empty row files
  8  peak memory of 登録 in the middle of a か.txt of a million records
     (velunka_register_probe)    vs. the idle window just before it
  9  velunka history on the data after a 登録 in か.txt and a 削除 in
     すそ.txt (whole process)    vs. LC_ALL=C grep -F -c over the files it
                                 reads: each version and the row file after it
  9b velunka check on the data (whole process)
                                 vs. rg --encoding shift_jis -F -c over the
                                 ten files (needs rg; 9b′: against the grep
                                 over them, for reference; 9c: check and rg
                                 on figure 8's か.txt, for reference)
  11 velunka html: 11a the page of the data to standard output
                                 vs. velunka export of the data (≤ 1.5)
     11b the page's size        vs. export's table's size (≤ 1.3)
     11c the page of the data ready in headless Chromium
                                 vs. the page of the sample (for reference)
     11d one zoom step of the wheel, drawn, on that page
                                 vs. the same on the page of the sample (≤ 2)
  10 figures 1 and 4 on figure 8's か.txt of a million records, alone in
     its folder: 10a the 名前 search for a name it holds once
                                 vs. LC_ALL=C grep -F -c over that file
     10b the row button か      vs. cat か.txt > /dev/null
  For reference, no goal: 6′ and the bare window with one Japanese label
  (velunka_label_probe), each against the bare probe; and, when rg is
  installed, rg with the name as a byte pattern and rg --encoding shift_jis,
  each against the grep of figure 1.

External baselines (grep, cat, the probes) are timed as whole processes.
The program exits 1 when the benchmark itself fails, when one of its checks
(that each handler did its job) fails, or, in a full run (neither --small nor
--records), when a figure misses its goal; 0 otherwise.
)";

// Filled by parseArguments; the --small defaults are applied there only to values not given on the
// command line.
struct Options
{
    bool small = false;
    int runs = 7;
    int records = kFullRecords;
    int largeRecords = kLargeRecords;
    QList<int> only; // empty: every figure
    // Empty: the temporary folder is made in the system's temp folder.
    QString tmpParent;
    bool verbose = false;
    // A full run judges the figures: a missed goal makes the exit status 1.
    bool judged() const { return !small && records == kFullRecords; }
};

// Progress goes to standard error, so standard output carries only the table and the checks.
void progress(const QString& what)
{
    std::fprintf(stderr, "velunka_bench: %s\n", qPrintable(what));
}

// A file that cannot be opened ends the benchmark with a Failure.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// A short write counts as a failure too.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

// Shared by figures 5a, 5b and 5c, whose baseline is referenceRewrite.
const QString kRewriteBaseline = QStringLiteral("read, write temp, fsync, rename, fsync folder (in bench)");

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the chosen figures against one generated dataset. m_window is one driven window on the data
// for figures 1 to 5; the other figures run processes or a second window. Rows, checks and raw
// samples build up for runBenchmark to print.
class Benchmark
{
public:
    // m_window is built in this initializer list, so the window opens on the data before any
    // figure runs; the options and dataset are held by reference and must outlive the Benchmark.
    Benchmark(const Options& options, const bench::Dataset& data, const QDir& work)
        : m_options(options), m_data(data), m_work(work), m_window(data.dir)
    {
    }

    // Figures run in this fixed order whatever the order given to --only.
    void run()
    {
        if (wanted(1))
            nameSearch();
        if (wanted(2))
            sakuSearch();
        if (wanted(3))
            readingSearch();
        if (wanted(4))
            rowButton();
        // Figure 5's 登録/削除 and its 上書 always run together and both work on the middle of か.txt.
        if (wanted(5)) {
            registerAndDelete();
            overwrite();
        }
        // One set of probe runs provides both figure 6 and figure 7.
        if (wanted(6) || wanted(7))
            startUp();
        // Before figure 8, whose 登録 make the file longer.
        if (wanted(10))
            largeRow();
        if (wanted(8))
            registerMemory();
        if (wanted(9))
            historyAndCheck();
        if (wanted(11))
            htmlPage();
    }

    const QList<Row>& rows() const { return m_rows; }
    const QStringList& checks() const { return m_checks; }
    bool allChecksPassed() const { return m_failedChecks == 0; }
    const QStringList& samples() const { return m_samples; }

private:
    bool wanted(int figure) const { return m_options.only.isEmpty() || m_options.only.contains(figure); }
    QString path(int row) const { return m_data.dir.filePath(store::rowFileName(row)); }

    // Warm-up, then the timed runs, program and baseline taking turns.
    void measure(Row row, const std::function<double()>& program, const std::function<double()>& baseline)
    {
        // A warm-up of each, whose results are dropped; then the two alternate, so a change in the
        // machine's load touches both sides of a run alike.
        program();
        baseline();
        QList<double> times;
        QList<double> baseTimes;
        for (int i = 0; i < m_options.runs; ++i) {
            times.append(program());
            baseTimes.append(baseline());
        }
        addRow(row, times, baseTimes);
    }

    void addRow(Row row, const QList<double>& times, const QList<double>& baseTimes)
    {
        // Only the medians reach the table; the full lists go to m_samples for --verbose.
        row.median = bench::median(times);
        row.baselineMedian = bench::median(baseTimes);
        m_rows.append(row);
        m_samples.append(QStringLiteral("%1: %2 | baseline: %3").arg(row.figure, list(times), list(baseTimes)));
    }

    static QString list(const QList<double>& values)
    {
        QStringList s;
        for (const double v : values)
            s.append(QString::number(v, 'f', 2));
        // Two decimals each, separated by spaces, e.g. "12.34 12.50".
        return s.join(u' ');
    }

    void check(int figure, bool ok, const QString& what)
    {
        // A failed check still adds its line, marked FAIL, and later makes runBenchmark fail after
        // the table is printed.
        if (!ok)
            ++m_failedChecks;
        m_checks.append(QStringLiteral("figure %1: %2 %3")
                            .arg(figure)
                            .arg(ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"), what));
    }

    // A whole external process; a failure to run it ends the benchmark.
    double process(const QList<QByteArray>& argv, const QByteArray& stdoutPath = {})
    {
        // Every process run through here gets LC_ALL=C; for grep that makes the CP932 pattern
        // match as plain bytes.
        const bench::ProcessRun run = bench::runProcess(argv, {QByteArrayLiteral("LC_ALL=C")}, stdoutPath);
        if (!run.started || !run.exited || run.exitCode > 1) // grep -c says 1 when it counts 0
            fail(QStringLiteral("%1 did not run").arg(QString::fromLocal8Bit(argv.first())));
        return run.wallMs;
    }

    // LC_ALL=C grep -F -c <CP932 bytes of text> <the row files>; returns the
    // time and adds the counts up into *count.
    double grep(const QString& text, const QList<int>& rows, qint64* count = nullptr)
    {
        QStringList files;
        for (const int row : rows)
            files.append(path(row));
        return grepFiles(text, files, count);
    }

    double grepFiles(const QString& text, const QStringList& files, qint64* count = nullptr)
    {
        // The pattern is text encoded to CP932, the row files' encoding, so grep matches the bytes
        // as stored.
        QList<QByteArray> argv{QByteArrayLiteral("grep"), QByteArrayLiteral("-F"), QByteArrayLiteral("-c"),
                               text::encodeCp932(text).bytes};
        for (const QString& file : files)
            argv.append(QFile::encodeName(file));
        // The counts go to a file in the work folder that each run overwrites, so only the last
        // run's counts are read.
        const QString out = m_work.filePath(QStringLiteral("grep.out"));
        const double ms = process(argv, QFile::encodeName(out));
        if (count) {
            *count = 0;
            // With several files grep -c prints "file:count" per file; the count is what follows
            // the last colon. A single file gives a bare count, where lastIndexOf returns -1 and
            // mid(0) takes the whole line.
            for (const QByteArray& line : readAll(out).split('\n')) {
                if (!line.isEmpty())
                    *count += line.mid(line.lastIndexOf(':') + 1).toLongLong();
            }
        }
        return ms;
    }

    static QList<int> allRows()
    {
        // Row indexes 0 to kRowFileCount - 1, the ten row files.
        QList<int> rows;
        for (int i = 0; i < store::kRowFileCount; ++i)
            rows.append(i);
        return rows;
    }

    double search(const char* mode, const QString& text) { return search(m_window, mode, text); }

    // Static so that figure 10 can drive its own window. Only the click on Command12 is timed;
    // choosing the mode and typing happen before it.
    static double search(bench::WindowDriver& window, const char* mode, const QString& text)
    {
        window.chooseMode(mode);
        window.type("kensaku", text);
        return window.click("Command12");
    }

    void nameSearch()
    {
        progress(QStringLiteral("figure 1: name search"));
        qint64 count = 0;
        // count is reset and refilled by each baseline run, so the check below sees the last run's
        // count.
        measure(
            {.figure = QStringLiteral("1 名前 search (mode 2), rare name, 10 files → List2"),
             .baseline = QStringLiteral("grep -F -c %1, 10 files (whole process)").arg(m_data.rareName),
             .goal = QStringLiteral("≤ 0.5"),
             .limit = 0.5},
            [&] { return search("mnunamae", m_data.rareName); },
            [&] { return grep(m_data.rareName, allRows(), &count); });
        // Checked after the last timed program run, so List2 holds that run's result.
        checkRareFound(1, m_window, count);
        ripgrepReferences();
    }

    // That a search for the rare name listed it alone, beside grep's count.
    void checkRareFound(int figure, bench::WindowDriver& window, qint64 grepCount)
    {
        const QStringList found = window.entries("List2");
        // Exact equality: one extra entry, or a name that differs in any character, fails the
        // check.
        check(figure, found == QStringList{m_data.rareName},
              QStringLiteral("List2 holds %1 entries (expected 1: %2); grep counted %3 line(s)")
                  .arg(found.size())
                  .arg(m_data.rareName)
                  .arg(grepCount));
    }

    // For reference beside figure 1, when rg is installed: rg with the name
    // as a byte pattern, and rg decoding the files as Shift-JIS, the way a
    // user searches these files with today's tools.
    void ripgrepReferences()
    {
        // Searches the PATH; when rg is missing, the reference rows are left out instead of
        // failing.
        const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
        if (rg.isEmpty()) {
            progress(QStringLiteral("rg is not installed: its reference rows are left out"));
            return;
        }
        // (?-u:...) turns Unicode matching off, so each \xHH escape matches one raw byte and rg
        // finds the CP932 bytes without decoding the file. A byte of value 10 becomes "\x0a".
        QByteArray bytePattern = "(?-u:";
        for (const char byte : text::encodeCp932(m_data.rareName).bytes)
            bytePattern += "\\x" + QByteArray::number(uchar(byte), 16).rightJustified(2, '0');
        bytePattern += ')';
        // The first command matches the name as raw bytes; the second passes it as UTF-8 and has
        // rg decode the files from Shift-JIS first.
        const QList<QList<QByteArray>> commands{{QFile::encodeName(rg), QByteArrayLiteral("-c"), bytePattern},
                                                {QFile::encodeName(rg), QByteArrayLiteral("--encoding"),
                                                 QByteArrayLiteral("shift_jis"), QByteArrayLiteral("-F"),
                                                 QByteArrayLiteral("-c"), m_data.rareName.toUtf8()}};
        const QStringList figures{QStringLiteral("1r rg -c, the name as a byte pattern, 10 files (for reference)"),
                                  QStringLiteral("1s rg --encoding shift_jis -F -c, 10 files (for reference)")};
        for (qsizetype i = 0; i < commands.size(); ++i) {
            QList<QByteArray> argv = commands[i];
            for (const int row : allRows())
                argv.append(QFile::encodeName(path(row)));
            Row row{.figure = figures[i],
                    .baseline = QStringLiteral("grep -F -c %1, 10 files (whole process)").arg(m_data.rareName),
                    .goal = QStringLiteral("—")};
            // Reference rows are printed with the rest but never judged against a goal.
            row.reference = true;
            const QString out = m_work.filePath(QStringLiteral("rg.out"));
            // Both lambdas capture argv and out by reference; they are used only within this
            // measure call, before argv is rebuilt for the next command.
            measure(
                row, [&] { return process(argv, QFile::encodeName(out)); },
                [&] { return grep(m_data.rareName, allRows()); });
        }
    }

    // An empty 著作 text lists every person, so List2 should hold totalRecords entries; the baseline
    // is the same grep as figure 1.
    void sakuSearch()
    {
        progress(QStringLiteral("figure 2: 著作 search, empty text"));
        measure(
            {.figure = QStringLiteral("2 著作 search (mode 7), empty text, all persons → List2"),
             .baseline = QStringLiteral("grep -F -c %1, 10 files (whole process)").arg(m_data.rareName),
             .goal = QStringLiteral("≤ 0.5"),
             .limit = 0.5},
            [&] { return search("mnucho", QString()); }, [&] { return grep(m_data.rareName, allRows()); });
        const qsizetype found = m_window.entries("List2").size();
        check(2, found == m_data.totalRecords,
              QStringLiteral("List2 holds %1 entries (expected %2)").arg(found).arg(m_data.totalRecords));
    }

    void readingSearch()
    {
        progress(QStringLiteral("figure 3: reading search"));
        const QString sou = QStringLiteral("そう");
        // Index 4 is すそ.txt, the same row generateDataset fills with そう readings.
        const int suso = 4;
        measure(
            {.figure = QStringLiteral("3 読み search そう, すそ.txt → List2"),
             .baseline = QStringLiteral("grep -F -c そう, すそ.txt (whole process)"),
             .goal = QStringLiteral("≤ 0.5"),
             .limit = 0.5},
            [&] { return search("mnuyomi", sou); }, [&] { return grep(sou, {suso}); });
        const qsizetype found = m_window.entries("List2").size();
        // souReadings was counted from the generated readings themselves, so any difference means
        // the search missed or added entries.
        check(3, found == m_data.souReadings,
              QStringLiteral("List2 holds %1 entries (expected %2)").arg(found).arg(m_data.souReadings));
    }

    void rowButton()
    {
        progress(QStringLiteral("figure 4: row button"));
        const int suso = 4;
        // kRowButtons[suso].name is the button of row 4; clicking it is the whole timed step.
        measure(
            {.figure = QStringLiteral("4 row button すそ: %L1 names → List1").arg(m_data.recordsPerFile),
             .baseline = QStringLiteral("cat すそ.txt > /dev/null (whole process)"),
             .goal = QStringLiteral("≤ 0.5"),
             .limit = 0.5},
            [&] { return m_window.click(window::layout::kRowButtons[suso].name); },
            [&] {
                return process({QByteArrayLiteral("cat"), QFile::encodeName(path(suso))});
            });
        const qsizetype found = m_window.entries("List1").size();
        // Every generated record of すそ.txt should be listed.
        check(4, found == m_data.recordsPerFile,
              QStringLiteral("List1 holds %1 entries (expected %2)").arg(found).arg(m_data.recordsPerFile));
    }

    // What the reference does for one registration, deletion or overwrite:
    // read the file, write the new bytes to a temporary file, fsync it, close,
    // rename it over the file and fsync the folder, the sync calls the
    // program's own saves make.
    double referenceRewrite(const QString& file, const std::function<QByteArray(QByteArray)>& change)
    {
        QElapsedTimer timer;
        timer.start();
        // The time includes reading the file and applying change, as a save by the program must do
        // both.
        const QByteArray bytes = change(readAll(file));
        const QByteArray target = QFile::encodeName(file);
        // The temporary file sits beside the target, so the rename replaces the file within the
        // same folder.
        const QByteArray temporary = target + ".new";
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            fail(QStringLiteral("cannot create %1").arg(QFile::decodeName(temporary)));
        // Loops over partial writes; a write that returns zero or less ends the run.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                fail(QStringLiteral("cannot write %1").arg(QFile::decodeName(temporary)));
            done += n;
        }
        // Short-circuit order: a failed fsync skips the close and the rename, and a failed close
        // skips the rename.
        if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0)
            fail(QStringLiteral("cannot replace %1").arg(file));
        const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
        // The folder's fsync makes the rename itself durable; O_DIRECTORY makes the open fail if
        // the path is not a folder.
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
        if (folderFd < 0 || ::fsync(folderFd) != 0 || ::close(folderFd) != 0)
            fail(QStringLiteral("cannot sync the folder of %1").arg(file));
        return elapsedMs(timer);
    }

    // Times 登録 and 削除 in the window against referenceRewrite on a copy of か.txt, and checks that
    // both changed the file and List1 by exactly one record.
    void registerAndDelete()
    {
        progress(QStringLiteral("figure 5: 登録 and 削除"));
        const int ka = 1;
        const qsizetype n = m_data.recordsPerFile;
        const QString file = path(ka);
        const QByteArray original = readAll(file);
        const int position = m_data.recordsPerFile / 2; // the entry selected before 新規
        const QString newName = QStringLiteral("馬謖");
        store::PersonRecord card;
        card[store::Field::Namae] = newName;
        // Only the name is set, and the form is built as the window would build it, so the
        // reference inserts a record of the same size.
        const QByteArray newRecord = *store::buildRecordForm(card);
        // The byte offset just after the selected record: with 32,767 records, position is 16,383
        // and the insert lands at 16,384 × kRecordSize.
        const qsizetype insertAt = qsizetype(position + 1) * store::kRecordSize;

        // The reference works on its own copy in the work folder, never on the file the window has
        // open.
        const QString reference = m_work.filePath(QStringLiteral("reference.txt"));
        writeAll(reference, original);
        auto referenceRegister = [&] {
            return referenceRewrite(reference, [&](QByteArray b) { return b.insert(insertAt, newRecord); });
        };
        auto referenceDelete = [&] {
            // Removes the bytes the insert added, so the copy is back to the original after each
            // pair of runs.
            return referenceRewrite(reference, [&](QByteArray b) { return b.remove(insertAt, store::kRecordSize); });
        };

        // Each flag starts true and only ever turns false, as each run ANDs its own outcome into
        // it.
        bool registered = true;
        bool deleted = true;
        bool selected = true;
        auto program = [&](QList<double>* registerTimes, QList<double>* deleteTimes) {
            // Every run starts from the same file, list and selection.
            const QByteArray now = readAll(file);
            // Rewrites the file only when an earlier run left it changed, for example after a
            // failed 削除.
            if (now != original)
                writeAll(file, original);
            // The row button reloads か.txt into List1, so the list's row indexes match the file's
            // records.
            m_window.click(window::layout::kRowButtons[ka].name);
            // select is called before the AND, so every run clicks even after an earlier selection
            // failed.
            selected = m_window.select("List1", position) && selected;
            m_window.click("Command14");
            m_window.type("namae", newName);
            // Only the click on Command15 is timed; the clicks and typing that set up the card are
            // not.
            const double registerMs = m_window.click("Command15");
            const QStringList afterRegister = m_window.entries("List1");
            // The new name must appear right after the selected entry, compared after
            // text::trimSpaces, and the file must be exactly one record longer.
            registered = registered && afterRegister.size() == n + 1 &&
                         text::trimSpaces(afterRegister[position + 1]) == newName &&
                         QFile(file).size() == (n + 1) * store::kRecordSize;

            // The new entry is selected before the timed click on Command13; AnsweringMessages
            // answers its question with Yes.
            selected = m_window.select("List1", position + 1) && selected;
            const double deleteMs = m_window.click("Command13");
            // The 削除 must bring the file back byte for byte to the generated one.
            deleted = deleted && m_window.entries("List1").size() == n && readAll(file) == original;
            // The warm-up passes null pointers, so its times are dropped.
            if (registerTimes) {
                registerTimes->append(registerMs);
                deleteTimes->append(deleteMs);
            }
        };

        // The warm-up of the program and of both reference steps, outside the timed lists.
        program(nullptr, nullptr);
        referenceRegister();
        referenceDelete();
        QList<double> registerTimes, deleteTimes, referenceRegisterTimes, referenceDeleteTimes;
        for (int i = 0; i < m_options.runs; ++i) {
            program(&registerTimes, &deleteTimes);
            referenceRegisterTimes.append(referenceRegister());
            referenceDeleteTimes.append(referenceDelete());
        }
        // Leaves か.txt as generated for the figures that follow.
        if (readAll(file) != original)
            writeAll(file, original);

        const QString baseline = kRewriteBaseline;
        // 5a and 5b come from the same runs, each set against its own half of the reference.
        addRow({.figure = QStringLiteral("5a 登録 after entry %L1 of か.txt (%L2 records)").arg(position + 1).arg(n),
                .baseline = baseline,
                .goal = QStringLiteral("≤ 1.2"),
                .limit = 1.2},
               registerTimes, referenceRegisterTimes);
        addRow({.figure = QStringLiteral("5b 削除 of that entry (answer Yes)"),
                .baseline = baseline,
                .goal = QStringLiteral("≤ 1.2"),
                .limit = 1.2},
               deleteTimes, referenceDeleteTimes);
        check(5, selected,
              QStringLiteral("entries %1 and %2 of List1 could be selected").arg(position).arg(position + 1));
        check(5, registered,
              QStringLiteral("登録 put %1 after the selected entry: the file and List1 grew by one").arg(newName));
        check(5, deleted, QStringLiteral("削除 removed it again: the file is as before, List1 as long as before"));
    }

    // 上書 of the middle record of か.txt, one field changed, answering Yes.
    void overwrite()
    {
        progress(QStringLiteral("figure 5: 上書"));
        const int ka = 1;
        const QString file = path(ka);
        const QByteArray original = readAll(file);
        const int position = m_data.recordsPerFile / 2; // the same entry 登録 inserts after
        // The byte offset of the selected record itself, not of the one after it, since 上書 writes
        // the selected record.
        const qsizetype at = qsizetype(position) * store::kRecordSize;
        // Two causes of death none of the generated records has, taken in
        // turns, so that every 上書 changes the record.
        const QString causes[] = {QStringLiteral("落命"), QStringLiteral("客死")};
        int turn = 0;

        const QString reference = m_work.filePath(QStringLiteral("reference.txt"));
        writeAll(reference, original);
        // The reference writes the record's own original bytes back, so its file never changes
        // while every run still does the whole rewrite.
        const QByteArray replacement = original.mid(at, store::kRecordSize);
        auto referenceOverwrite = [&] {
            return referenceRewrite(reference,
                                    [&](QByteArray b) { return b.replace(at, store::kRecordSize, replacement); });
        };

        bool selected = true;
        bool shownMiddle = true;
        bool asked = true;
        bool written = true;
        auto program = [&](QList<double>* times) {
            // turn is shared by the warm-up and the timed runs: the warm-up writes 落命, run 1 客死,
            // run 2 落命 again, so each 上書 differs from what is stored.
            const QString cause = causes[turn++ % 2];
            m_window.click(window::layout::kRowButtons[ka].name);
            selected = m_window.select("List1", position) && selected;
            // The card must show middleName; the dataset makes that name unique, so this is the
            // record at position and no earlier one of the same name.
            shownMiddle = shownMiddle && text::trimSpaces(m_window.text("namae")) == m_data.middleName;
            m_window.type("siin", cause);
            // The count before the click, so that only this click's messages are compared below.
            const qsizetype shownBefore = m_window.messages().shown.size();
            const double ms = m_window.click("Command1");
            const QStringList shown = m_window.messages().shown.mid(shownBefore);
            // Exactly one message, the question; any extra notice or error fails the check.
            asked = asked && shown == QStringList{QStringLiteral("上書しますか？")};
            // Only the chosen record's 死因 changed, nothing before or after it.
            const QByteArray now = readAll(file);
            const QByteArrayView record = QByteArrayView(now).sliced(at, store::kRecordSize);
            // The bytes before and after the record must be unchanged, and the record's decoded 死因
            // must equal the typed cause.
            written = written && now.size() == original.size() &&
                      QByteArrayView(now).first(at) == QByteArrayView(original).first(at) &&
                      now.sliced(at + store::kRecordSize) == original.sliced(at + store::kRecordSize) &&
                      text::trimSpaces(store::decodeField(record, store::Field::Siin)) == cause;
            if (times)
                times->append(ms);
        };

        program(nullptr);
        referenceOverwrite();
        QList<double> times, referenceTimes;
        for (int i = 0; i < m_options.runs; ++i) {
            program(&times);
            referenceTimes.append(referenceOverwrite());
        }
        // Restores か.txt unconditionally, since every run changed the record.
        writeAll(file, original);

        // The record count comes from the file as read, so it shows what 上書 really worked on.
        addRow({.figure = QStringLiteral("5c 上書 of record %L1 of か.txt (%L2 records)")
                              .arg(position + 1)
                              .arg(original.size() / store::kRecordSize),
                .baseline = kRewriteBaseline,
                .goal = QStringLiteral("≤ 1.2"),
                .limit = 1.2},
               times, referenceTimes);
        check(5, selected && shownMiddle,
              QStringLiteral("entry %1 of List1 could be selected and showed %2, record %3")
                  .arg(position)
                  .arg(m_data.middleName)
                  .arg(position + 1));
        check(5, asked, QStringLiteral("上書 asked \"上書しますか？\" and nothing else"));
        check(5, written,
              QStringLiteral("上書 wrote the typed 死因 into record %1 and left every other byte as it was")
                  .arg(position + 1));
    }

    // One run of a probe: its whole-process time, its peak memory (which it
    // reports itself) and what else it said.
    struct ProbeRun
    {
        // The whole process's wall time, measured by runProcess.
        double wallMs = 0;
        // In MiB, from the probe's own peak_kib line.
        double peakMiB = 0;
        double idleMiB = -1; // the register probe's idle window
        QByteArrayList said;
    };

    // Runs one probe with its standard output and error in work files; any failure to start or a
    // non-zero exit ends the benchmark.
    ProbeRun probe(const QList<QByteArray>& argv)
    {
        const QString out = m_work.filePath(QStringLiteral("probe.out"));
        const QString err = m_work.filePath(QStringLiteral("probe.err"));
        const bench::ProcessRun run = bench::runProcess(argv, {}, QFile::encodeName(out), QFile::encodeName(err));
        if (!run.started)
            fail(QStringLiteral("cannot start %1").arg(QFile::decodeName(argv.first())));
        if (!run.exited || run.exitCode != 0) {
            // The probe's standard error is copied to ours before failing, so its reason is not
            // lost.
            std::fputs(readAll(err).constData(), stderr);
            fail(QStringLiteral("%1 failed (exit %2)").arg(QFile::decodeName(argv.first())).arg(run.exitCode));
        }
        // peakMiB starts at -1, so a probe that never printed peak_kib is caught below.
        ProbeRun result{run.wallMs, -1, -1, {}};
        for (const QByteArray& line : readAll(out).split('\n')) {
            // "peak_kib " is nine characters long, so mid(9) is the number; dividing KiB by 1024
            // gives MiB, e.g. "peak_kib 51200" gives 50.0.
            if (line.startsWith("peak_kib "))
                result.peakMiB = line.mid(9).toDouble() / 1024.0;
            else if (line.startsWith("idle_kib "))
                result.idleMiB = line.mid(9).toDouble() / 1024.0;
            else if (!line.isEmpty())
                result.said.append(line);
        }
        if (result.peakMiB < 0)
            fail(QStringLiteral("%1 did not report its peak memory").arg(QFile::decodeName(argv.first())));
        return result;
    }

    // Runs four probes in turn: the start-up probe on the data, the bare window, the start-up
    // probe on an empty folder, and the labelled bare window.
    void startUp()
    {
        progress(QStringLiteral("figures 6 and 7: start-up probes"));
        // The probes are looked for beside the benchmark's own executable.
        const QString dir = QCoreApplication::applicationDirPath();
        const QList<QByteArray> startupProbe{QFile::encodeName(dir + QStringLiteral("/velunka_startup_probe")),
                                             QFile::encodeName(m_data.dir.absolutePath())};
        const QList<QByteArray> bareProbe{QFile::encodeName(dir + QStringLiteral("/velunka_bare_probe"))};
        // For reference: the real window on row files that are all empty,
        // and the bare window with one Japanese label.
        const QString emptyFolder = m_work.filePath(QStringLiteral("empty"));
        if (!QDir().mkpath(emptyFolder))
            fail(QStringLiteral("cannot make %1").arg(emptyFolder));
        const QList<QByteArray> emptyProbe{startupProbe.first(), QFile::encodeName(emptyFolder)};
        const QList<QByteArray> labelProbe{QFile::encodeName(dir + QStringLiteral("/velunka_label_probe"))};

        // One warm-up run of each probe, whose results are dropped.
        for (const QList<QByteArray>& argv : {startupProbe, bareProbe, emptyProbe, labelProbe})
            probe(argv);
        QList<double> times, baseTimes, peaks, basePeaks, emptyTimes, emptyPeaks, labelTimes;
        QByteArrayList said, emptySaid;
        for (int i = 0; i < m_options.runs; ++i) {
            const ProbeRun real = probe(startupProbe);
            times.append(real.wallMs);
            peaks.append(real.peakMiB);
            // Only the last run's lines are kept for the checks below.
            said = real.said;
            const ProbeRun bare = probe(bareProbe);
            baseTimes.append(bare.wallMs);
            basePeaks.append(bare.peakMiB);
            const ProbeRun empty = probe(emptyProbe);
            emptyTimes.append(empty.wallMs);
            emptyPeaks.append(empty.peakMiB);
            emptySaid = empty.said;
            labelTimes.append(probe(labelProbe).wallMs);
        }
        // The start-up probe should report "List1" with the count of the first row file, which has
        // recordsPerFile records.
        const QByteArray expected = "List1 " + QByteArray::number(m_data.recordsPerFile);
        check(6, said == QByteArrayList{expected},
              QStringLiteral("the probe's window listed all of あ行.txt (it said \"%1\")")
                  .arg(QString::fromLatin1(said.join(' '))));
        // On the empty folder the window should list no one.
        check(6, emptySaid == QByteArrayList{"List1 0"},
              QStringLiteral("the window on empty row files listed no one (it said \"%1\")")
                  .arg(QString::fromLatin1(emptySaid.join(' '))));

        // What the data costs: the same window, the same process, on row files
        // that are all empty.
        addRow({.figure = QStringLiteral("6 start-up to shown window, あ行.txt of %L1 records (whole process)")
                              .arg(m_data.recordsPerFile),
                .baseline = QStringLiteral("6′: the same, ten empty row files"),
                .goal = QStringLiteral("≤ 1.10"),
                .limit = 1.10},
               times, emptyTimes);
        // Peak memory rows take the bare probe, then the empty-data probe, as their baselines;
        // memory marks them as memory figures for the table.
        Row memory;
        memory.figure = QStringLiteral("7 peak memory (VmHWM) of the start-up probe");
        memory.baseline = QStringLiteral("bare QMainWindow probe");
        memory.goal = QStringLiteral("≤ +20 MiB");
        memory.limit = 20;
        memory.memory = true;
        addRow(memory, peaks, basePeaks);
        // What the data costs in memory: the same window on empty row files.
        memory.figure = QStringLiteral("7′ peak memory (VmHWM) of the start-up probe, あ行.txt of %L1 records")
                            .arg(m_data.recordsPerFile);
        memory.baseline = QStringLiteral("the same, ten empty row files");
        memory.goal = QStringLiteral("≤ +2 MiB");
        memory.limit = 2;
        // The same Row reused for 7′: the same peaks against the start-up probe on empty row
        // files.
        addRow(memory, peaks, emptyPeaks);

        const QString bareBaseline = QStringLiteral("bare QMainWindow probe (whole process)");
        // Reference rows for the empty-data and label probes, each against the bare probe's times.
        auto addReference = [&](const QString& figure, const QList<double>& referenceTimes) {
            Row row;
            row.figure = figure;
            row.baseline = bareBaseline;
            row.goal = QStringLiteral("—");
            row.reference = true;
            addRow(row, referenceTimes, baseTimes);
        };
        addReference(QStringLiteral("6′ for reference: start-up, all ten row files empty"), emptyTimes);
        addReference(QStringLiteral("6″ for reference: bare probe + one Japanese label"), labelTimes);
    }

    // The record of the large か.txt that holds the rare name, its only one.
    qint64 largeRareRecord() const { return qint64(m_options.largeRecords) * 3 / 4 + 1; }

    // A か.txt of options.largeRecords records (a million: 638 MB), made of
    // the generated か.txt repeated, with the rare name in one record, alone
    // in a folder of its own; written once, for figures 8 and 10.
    QString largeFolder()
    {
        // Row 1 is か.txt, the file figures 8, 9c and 10 use.
        const int ka = 1;
        const QString folder = m_work.filePath(QStringLiteral("large"));
        const QString file = QDir(folder).filePath(store::rowFileName(ka));
        // Written once: a later call finds the file and returns at once, so figures 8, 9c and 10
        // share it, along with any records figure 8 has added.
        if (QFileInfo::exists(file))
            return folder;
        progress(QStringLiteral("writing a か.txt of %L1 records").arg(m_options.largeRecords));
        QElapsedTimer generation;
        generation.start();
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("cannot make %1").arg(folder));
        // The generated か.txt is the pattern to repeat; it does not hold the rare name, which
        // lives only in the last row file.
        const QByteArray records = readAll(path(ka));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
        // left counts bytes and each chunk is at most the whole generated file. For a million
        // records in copies of 32,767, that is 30 whole copies and then 16,990 records.
        for (qint64 left = qint64(m_options.largeRecords) * store::kRecordSize; left > 0;) {
            const qint64 n = std::min<qint64>(left, records.size());
            if (out.write(records.constData(), n) != n)
                fail(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
            left -= n;
        }
        store::PersonRecord rare;
        rare[store::Field::Namae] = m_data.rareName;
        const QByteArray rareRecord = *store::buildRecordForm(rare);
        // Overwrites record index largeRareRecord() - 1, 750,000 for a million records, with a
        // record holding only the rare name, its one occurrence in the file.
        if (!out.seek((largeRareRecord() - 1) * store::kRecordSize) || out.write(rareRecord) != rareRecord.size() ||
            !out.flush())
            fail(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
        // The generation time goes to standard error only and is not part of any figure.
        progress(QStringLiteral("written in %1 s").arg(elapsedMs(generation) / 1000.0, 0, 'f', 1));
        return folder;
    }

    // Figures 1 and 4 on one row file of a million records: how their cost
    // grows with the data. The window opens the records past 32,767 too.
    void largeRow()
    {
        // Row 1, か.txt, alone in the large folder.
        const int ka = 1;
        const QString folder = largeFolder();
        const QString file = QDir(folder).filePath(store::rowFileName(ka));
        // The count comes from the file's size, so it includes any records added since the file
        // was written.
        const qint64 records = QFileInfo(file).size() / store::kRecordSize;
        progress(QStringLiteral("figure 10: name search and row button in a か.txt of %L1 records").arg(records));
        // A second window of its own on the large folder, alive only for this figure.
        bench::WindowDriver large{QDir(folder)};

        qint64 count = 0;
        measure(
            {.figure =
                 QStringLiteral("10a 名前 search (mode 2), rare name, か.txt of %L1 records → List2").arg(records),
             .baseline = QStringLiteral("grep -F -c %1, か.txt (whole process)").arg(m_data.rareName),
             .goal = QStringLiteral("≤ 0.5"),
             .limit = 0.5},
            [&] { return search(large, "mnunamae", m_data.rareName); },
            [&] { return grepFiles(m_data.rareName, {file}, &count); });
        checkRareFound(10, large, count);
        // Opens the first result and checks that the card shows the rare name, that is, record
        // largeRareRecord() of the file.
        check(10, large.select("List2", 0) && text::trimSpaces(large.text("namae")) == m_data.rareName,
              QStringLiteral("the result opened record %L1 on the card").arg(largeRareRecord()));

        measure(
            {.figure = QStringLiteral("10b row button か: %L1 names → List1").arg(records),
             .baseline = QStringLiteral("cat か.txt > /dev/null (whole process)"),
             .goal = QStringLiteral("≤ 0.5"),
             .limit = 0.5},
            [&] { return large.click(window::layout::kRowButtons[ka].name); },
            [&] {
                return process({QByteArrayLiteral("cat"), QFile::encodeName(file)});
            });
        const qsizetype listed = large.entries("List1").size();
        check(10, listed == records, QStringLiteral("List1 holds %L1 entries (expected %L2)").arg(listed).arg(records));
        // The last entry, far past record 32,767, shows its own card.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || !f.seek((records - 1) * store::kRecordSize))
            fail(QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));
        const QByteArray last = f.read(store::kRecordSize);
        if (last.size() != store::kRecordSize)
            fail(QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));
        const QString lastName = text::trimSpaces(store::decodeField(last, store::Field::Namae));
        // The last entry lies far past record 32,767; selecting it must show that record's name on
        // the card.
        check(10, large.select("List1", int(records - 1)) && text::trimSpaces(large.text("namae")) == lastName,
              QStringLiteral("entry %L1 of List1 showed record %L1, %2").arg(records).arg(lastName));
    }

    void registerMemory()
    {
        const QString folder = largeFolder();
        progress(
            QStringLiteral("figure 8: peak memory of 登録 in a か.txt of %L1 records").arg(m_options.largeRecords));

        // Each run is a process of its own that adds one record to the file.
        // No warm-up run: the file has just been written or read, so it is in the page cache.
        const int position = m_options.largeRecords / 2;
        const QList<QByteArray> registerProbe{
            QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/velunka_register_probe")),
            QFile::encodeName(folder), QByteArray::number(position)};
        QList<double> peaks, idles;
        bool grew = true;
        QByteArrayList said;
        for (int i = 0; i < m_options.runs; ++i) {
            const ProbeRun run = probe(registerProbe);
            // The register probe must report the idle window's memory as well, since that is this
            // figure's baseline.
            if (run.idleMiB < 0)
                fail(QStringLiteral("velunka_register_probe did not report the idle window's memory"));
            peaks.append(run.peakMiB);
            idles.append(run.idleMiB);
            // Each run adds one record that stays in the file, so run i starts from largeRecords +
            // i records: for a million, run 0 expects "List1 1000000 -> 1000001".
            const qint64 records = qint64(m_options.largeRecords) + i;
            const QByteArrayList expected{"List1 " + QByteArray::number(records) + " -> " +
                                              QByteArray::number(records + 1),
                                          "bytes " + QByteArray::number(records * store::kRecordSize) + " -> " +
                                              QByteArray::number((records + 1) * store::kRecordSize)};
            QByteArrayList checked = run.said;
            // register_ms lines carry a time, not a result, so they are left out of the
            // comparison.
            checked.removeIf([](const QByteArray& line) { return line.startsWith("register_ms "); });
            // The last differing output is kept to show in the check's text.
            if (checked != expected) {
                grew = false;
                said = checked;
            }
        }
        Row memory;
        memory.figure =
            QStringLiteral("8 peak memory (VmHWM) of 登録 after entry %L1 of a か.txt of %L2 records (%3 MB)")
                .arg(position + 1)
                .arg(m_options.largeRecords)
                .arg(double(m_options.largeRecords) * store::kRecordSize / 1e6, 0, 'f', 1);
        memory.baseline = QStringLiteral("the idle window just before (VmRSS, same process)");
        memory.goal = QStringLiteral("≤ +64 MiB");
        memory.limit = 64;
        memory.memory = true;
        addRow(memory, peaks, idles);
        check(8, grew,
              grew ? QStringLiteral("every 登録 added one entry to List1 and one record to the file, with no message")
                   : QStringLiteral("登録 did not add one entry and one record (the probe said \"%1\")")
                         .arg(QString::fromUtf8(said.join(" | "))));
    }

    // The command-line program beside the benchmark's folder, as a whole process.
    double velunka(const QList<QByteArray>& arguments, int* exitCode)
    {
        // The command-line program is looked for one folder above the benchmark's.
        QList<QByteArray> argv{
            QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/../velunka"))};
        argv += arguments;
        const QString out = m_work.filePath(QStringLiteral("velunka.out"));
        // LC_ALL=C.UTF-8, so that the output is UTF-8 as the checks expect; standard error is
        // discarded.
        const bench::ProcessRun run = bench::runProcess(argv, {QByteArrayLiteral("LC_ALL=C.UTF-8")},
                                                        QFile::encodeName(out), QByteArrayLiteral("/dev/null"));
        if (!run.started || !run.exited)
            fail(QStringLiteral("velunka %1 did not run").arg(QString::fromUtf8(arguments.join(' '))));
        *exitCode = run.exitCode;
        // Each run replaces m_velunkaSaid, so the checks read the output of the last run made.
        m_velunkaSaid = readAll(out);
        return run.wallMs;
    }

    // Two changes kept in the history, then the commands that read it all.
    void historyAndCheck()
    {
        progress(QStringLiteral("figure 9: velunka history and velunka check"));
        const int ka = 1;
        const int suso = 4;
        // Earlier figures' saves are in the history too; these two are the newest.
        store::PersonRecord card;
        card[store::Field::Namae] = QStringLiteral("馬謖");
        // Makes two saves through the history: an insert after the middle record of か.txt and a
        // removal of record 1 of すそ.txt.
        const store::RewriteResult added = store::rewriteWithHistory(
            path(ka),
            {store::RowEdit::Kind::InsertAfter, m_data.recordsPerFile / 2, *store::buildRecordForm(card), {}});
        // The bytes of すそ.txt before the removal, to confirm the undo at the end.
        const QByteArray sosoBefore = readAll(path(suso));
        const store::RewriteResult removed =
            store::rewriteWithHistory(path(suso), {store::RowEdit::Kind::Remove, 1, {}, {}});
        if (!added.ok() || !removed.ok())
            fail(QStringLiteral("cannot make the changes figure 9 lists"));

        QList<QByteArray> historyFiles;
        QSet<int> withHistory;
        // The baseline reads every version file, then the current row file of each row that has
        // versions.
        for (const store::Version& v : store::listVersions(m_data.dir)) {
            historyFiles.append(QFile::encodeName(v.path));
            withHistory.insert(v.rowFile);
        }
        for (const int row : withHistory)
            historyFiles.append(QFile::encodeName(path(row)));
        QList<QByteArray> rowFiles;
        for (const int row : allRows())
            rowFiles.append(QFile::encodeName(path(row)));
        const QByteArray pattern = text::encodeCp932(m_data.rareName).bytes;
        const auto grepOver = [&](const QList<QByteArray>& files) {
            return process(QList<QByteArray>{QByteArrayLiteral("grep"), QByteArrayLiteral("-F"),
                                             QByteArrayLiteral("-c"), pattern} +
                               files,
                           QFile::encodeName(m_work.filePath(QStringLiteral("grep.out"))));
        };

        const QByteArray folder = QFile::encodeName(m_data.dir.absolutePath());
        int exitCode = -1;
        measure(
            {.figure = QStringLiteral("9 velunka history, %1 versions (whole process)")
                           .arg(historyFiles.size() - withHistory.size()),
             .baseline = QStringLiteral("grep -F -c %1 over those files and their row files").arg(m_data.rareName),
             .goal = QStringLiteral("≤ 2"),
             .limit = 2},
            [&] {
                return velunka({QByteArrayLiteral("history"), folder}, &exitCode);
            },
            [&] { return grepOver(historyFiles); });
        const QList<QByteArray> lines = m_velunkaSaid.split('\n');
        // Newest first: the すそ.txt removal must head the list and the か.txt insert come second.
        check(9,
              exitCode == 0 && lines.size() >= 2 && lines[0].contains(QStringLiteral("すそ.txt  削除").toUtf8()) &&
                  lines[1].contains(QStringLiteral("か.txt  登録  馬謖").toUtf8()),
              QStringLiteral("velunka history listed the 削除 in すそ.txt and the 登録 in か.txt first"));

        // check reads every character of every record: beside rg reading the
        // same files as Shift-JIS, and for reference beside grep.
        const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
        // A judged run needs rg for 9b's baseline and fails without it; other runs leave 9b and 9c
        // out.
        if (rg.isEmpty() && m_options.judged())
            fail(QStringLiteral("figure 9b needs rg (ripgrep) for its baseline"));
        if (rg.isEmpty())
            progress(QStringLiteral("rg is not installed: figures 9b and 9c are left out"));
        const auto rgOver = [&](const QList<QByteArray>& files) {
            return process(QList<QByteArray>{QFile::encodeName(rg), QByteArrayLiteral("--encoding"),
                                             QByteArrayLiteral("shift_jis"), QByteArrayLiteral("-F"),
                                             QByteArrayLiteral("-c"), m_data.rareName.toUtf8()} +
                               files,
                           QFile::encodeName(m_work.filePath(QStringLiteral("rg.out"))));
        };
        const auto checkOver = [&](const QString& dir) {
            return velunka({QByteArrayLiteral("check"), QFile::encodeName(dir)}, &exitCode);
        };
        // Exit 0 or 1 both count as a finished check, and the findings are counted as output
        // lines.
        const auto ranToItsEnd = [&](const QString& what) {
            check(9, exitCode == 0 || exitCode == 1,
                  QStringLiteral("velunka check ran to its end over %1 (exit %2, %3 findings)")
                      .arg(what)
                      .arg(exitCode)
                      .arg(m_velunkaSaid.count('\n')));
        };
        if (!rg.isEmpty()) {
            measure(
                {.figure = QStringLiteral("9b velunka check, 10 files (whole process)"),
                 .baseline =
                     QStringLiteral("rg --encoding shift_jis -F -c %1, 10 files (whole process)").arg(m_data.rareName),
                 .goal = QStringLiteral("≤ 1"),
                 .limit = 1},
                [&] { return checkOver(m_data.dir.absolutePath()); }, [&] { return rgOver(rowFiles); });
        }
        // 9b′ is timed whether or not rg is installed and is only a reference row.
        Row byGrep{.figure = QStringLiteral("9b′ velunka check, 10 files (for reference)"),
                   .baseline = QStringLiteral("grep -F -c %1, 10 files (whole process)").arg(m_data.rareName),
                   .goal = QStringLiteral("—")};
        byGrep.reference = true;
        measure(
            byGrep, [&] { return checkOver(m_data.dir.absolutePath()); }, [&] { return grepOver(rowFiles); });
        ranToItsEnd(QStringLiteral("the ten files"));
        if (!rg.isEmpty()) {
            // How it grows: the か.txt of figure 8, alone in its folder.
            const QString large = largeFolder();
            const QString file = QDir(large).filePath(store::rowFileName(ka));
            Row million{
                .figure = QStringLiteral("9c velunka check, か.txt of %L1 records (for reference)")
                              .arg(QFileInfo(file).size() / store::kRecordSize),
                .baseline =
                    QStringLiteral("rg --encoding shift_jis -F -c %1, か.txt (whole process)").arg(m_data.rareName),
                .goal = QStringLiteral("—")};
            million.reference = true;
            measure(
                million, [&] { return checkOver(large); }, [&] { return rgOver({QFile::encodeName(file)}); });
            ranToItsEnd(QStringLiteral("that か.txt"));
        }

        // The data as before for any figure after this one.
        store::undoChange(m_data.dir, store::listChanges(m_data.dir).changes.front().version.sequence);
        if (readAll(path(suso)) != sosoBefore)
            fail(QStringLiteral("velunka undo did not bring すそ.txt back"));
    }

    // The page of velunka html beside the table of velunka export, and the
    // page in headless Chromium beside the page of the sample.
    void htmlPage()
    {
        progress(QStringLiteral("figure 11: velunka html"));
        const QByteArray folder = QFile::encodeName(m_data.dir.absolutePath());
        // Both html and export write to this one file, so its size after each run is that run's
        // output.
        const QString written = m_work.filePath(QStringLiteral("velunka.out"));
        QList<double> pageSizes;
        QList<double> tableSizes;
        int htmlExit = -1;
        int exportExit = -1;
        bool pageWhole = true;
        measure(
            {.figure = QStringLiteral("11a velunka html, 10 files → standard output (whole process)"),
             .baseline = QStringLiteral("velunka export, 10 files → standard output (whole process)"),
             .goal = QStringLiteral("≤ 1.5"),
             .limit = 1.5},
            [&] {
                const double ms = velunka({QByteArrayLiteral("html"), folder}, &htmlExit);
                // The page's size in MiB (1 << 20 bytes), one sample per run, fed to figure 11b.
                pageSizes.append(double(QFileInfo(written).size()) / (1 << 20));
                // A page counts as whole if it ends with "</html>\n" and has more lines than there
                // are persons.
                pageWhole =
                    pageWhole && m_velunkaSaid.endsWith("</html>\n") && m_velunkaSaid.count('\n') > m_data.totalRecords;
                return ms;
            },
            [&] {
                const double ms = velunka({QByteArrayLiteral("export"), folder}, &exportExit);
                tableSizes.append(double(QFileInfo(written).size()) / (1 << 20));
                return ms;
            });
        check(11, htmlExit == 0 && exportExit == 0 && pageWhole,
              QStringLiteral("velunka html wrote a whole page of every person, and export its table"));
        Row size{.figure = QStringLiteral("11b size of the page"),
                 .baseline = QStringLiteral("size of export's table"),
                 .goal = QStringLiteral("≤ 1.3"),
                 .limit = 1.3};
        // size marks 11b as a size figure: it compares the page's MiB with the table's.
        size.size = true;
        addRow(size, pageSizes, tableSizes);

        // The page at full capacity and the sample's, each opened in headless Chromium.
        const QString fullPage = m_work.filePath(QStringLiteral("full.html"));
        const QString samplePage = m_work.filePath(QStringLiteral("sample.html"));
        velunka({QByteArrayLiteral("html"), folder, QByteArrayLiteral("-o"), QFile::encodeName(fullPage)}, &htmlExit);
        velunka({QByteArrayLiteral("html"), QByteArrayLiteral(VELUNKA_SAMPLE_DIR), QByteArrayLiteral("-o"),
                 QFile::encodeName(samplePage)},
                &htmlExit);
        const QString timings = m_work.filePath(QStringLiteral("page-timing.out"));
        // The Python timing script gets max(3, runs / 2) as its count: 7 runs give 3, 10 give 5.
        const bench::ProcessRun run =
            bench::runProcess({QByteArrayLiteral("/usr/bin/python3"), QByteArrayLiteral(VELUNKA_PAGE_TIMING),
                               QByteArray::number(std::max(3, m_options.runs / 2)), QFile::encodeName(fullPage),
                               QFile::encodeName(samplePage)},
                              {QByteArrayLiteral("LC_ALL=C.UTF-8")}, QFile::encodeName(timings));
        // Exit 77 means Chromium is missing: a judged run fails, other runs leave 11c and 11d out.
        if (run.exited && run.exitCode == 77) {
            if (m_options.judged())
                fail(QStringLiteral("figure 11d needs Chromium (scripts/setup.sh installs it)"));
            progress(QStringLiteral("Chromium is not installed: figures 11c and 11d are left out"));
            return;
        }
        if (!run.started || !run.exited || run.exitCode != 0)
            fail(QStringLiteral("page_timing.py did not run"));
        // Lines read "<kind> <path> <times...>" and are keyed by kind and file name, e.g. "zoom
        // full.html".
        QHash<QByteArray, QList<double>> measured; // "ready full.html" and so on
        for (const QByteArray& line : readAll(timings).split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            // Lines with fewer than three words, such as the empty last line, are skipped.
            if (words.size() < 3)
                continue;
            QList<double>& times =
                measured[words[0] + ' ' + QFileInfo(QFile::decodeName(words[1])).fileName().toUtf8()];
            for (const QByteArray& word : words.mid(2))
                times.append(word.toDouble());
        }
        const QString persons = QStringLiteral("%L1 persons").arg(m_data.totalRecords);
        Row ready{.figure = QStringLiteral("11c page ready in headless Chromium, %1").arg(persons),
                  .baseline = QStringLiteral("the same, the sample's page"),
                  .goal = QStringLiteral("—")};
        ready.reference = true;
        // value() returns an empty list for a key the script never printed.
        addRow(ready, measured.value("ready full.html"), measured.value("ready sample.html"));
        addRow({.figure = QStringLiteral("11d one zoom step (wheel → frame drawn), %1").arg(persons),
                .baseline = QStringLiteral("the same, the sample's page"),
                .goal = QStringLiteral("≤ 2"),
                .limit = 2},
               measured.value("zoom full.html"), measured.value("zoom sample.html"));
        check(11, !measured.value("zoom full.html").isEmpty() && !measured.value("zoom sample.html").isEmpty(),
              QStringLiteral("both pages opened in Chromium and zoomed"));
    }

    // Held by reference; set up in main for the whole run.
    const Options& m_options;
    const bench::Dataset& m_data;
    QDir m_work;
    // Built from the dataset's folder in the constructor, before any figure runs.
    bench::WindowDriver m_window;
    QList<Row> m_rows;
    QStringList m_checks;
    int m_failedChecks = 0;
    QStringList m_samples;
    // Overwritten by every velunka run; read right after the run that filled it.
    QByteArray m_velunkaSaid; // the standard output of the last velunka run
};

Options parseArguments(const QStringList& args)
{
    Options options;
    bool runsGiven = false;
    bool recordsGiven = false;
    bool largeRecordsGiven = false;
    // Takes the next argument as an integer and fails on any value below least; callers have
    // already checked that a next argument exists.
    auto number = [&](qsizetype* i, int least, const char* option) {
        bool ok = false;
        const int value = args.value(++*i).toInt(&ok);
        if (!ok || value < least)
            fail(QStringLiteral("%1 takes a number of at least %2").arg(QLatin1String(option)).arg(least));
        return value;
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--help" || a == u"-h") {
            std::fputs(kHelp, stdout);
            // --help prints the text and exits at once, ignoring the arguments after it.
            std::exit(0);
        } else if (a == u"--small") {
            options.small = true;
        } else if (a == u"--verbose") {
            options.verbose = true;
        } else if (a == u"--runs" && i + 1 < args.size()) {
            options.runs = number(&i, 1, "--runs");
            runsGiven = true;
        } else if (a == u"--records" && i + 1 < args.size()) {
            // Figure 5 selects the middle entry and the one after it.
            options.records = number(&i, 4, "--records");
            recordsGiven = true;
        } else if (a == u"--large-records" && i + 1 < args.size()) {
            // Figure 8 selects the middle entry.
            options.largeRecords = number(&i, 2, "--large-records");
            largeRecordsGiven = true;
        } else if (a == u"--only" && i + 1 < args.size()) {
            // Several figures per --only, separated by commas; repeated --only options add to the
            // same list.
            for (const QString& f : args[++i].split(u',')) {
                bool ok = false;
                const int figure = f.toInt(&ok);
                if (!ok || figure < 1 || figure > 11)
                    fail(QStringLiteral("--only takes figure numbers from 1 to 11, e.g. --only 1,3"));
                options.only.append(figure);
            }
        } else if (a == u"--tmp" && i + 1 < args.size()) {
            options.tmpParent = args[++i];
        } else {
            // An unknown option, or an option without its value, prints the help text to standard
            // error and exits with status 2.
            std::fputs(kHelp, stderr);
            std::exit(2);
        }
    }
    // Applied after the loop, so option order does not matter: --records 50 --small keeps 50.
    if (options.small && !runsGiven)
        options.runs = 3;
    if (options.small && !recordsGiven)
        options.records = kSmallRecords;
    if (options.small && !largeRecordsGiven)
        options.largeRecords = kSmallLargeRecords;
    return options;
}

// Generates the data, runs the figures and prints the table.
void runBenchmark(const Options& options)
{
    // QTemporaryDir removes the folder and its files when it goes out of scope, also when fail
    // throws through here.
    QTemporaryDir root(options.tmpParent.isEmpty()
                           ? QDir::temp().filePath(QStringLiteral("velunka_bench-XXXXXX"))
                           : QDir(options.tmpParent).filePath(QStringLiteral("velunka_bench-XXXXXX")));
    if (!root.isValid())
        fail(QStringLiteral("cannot make a temporary folder: %1").arg(root.errorString()));
    QDir dir(root.path());
    if (!dir.mkdir(QStringLiteral("data")) || !dir.mkdir(QStringLiteral("work")))
        fail(QStringLiteral("cannot make folders in %1").arg(root.path()));

    const int records = options.records;
    progress(QStringLiteral("generating %1 row files of %L2 records in %3")
                 .arg(store::kRowFileCount)
                 .arg(records)
                 .arg(root.path()));
    QElapsedTimer generation;
    generation.start();
    // The dataset goes in data/, and the probes' and baselines' scratch files in work/.
    const bench::Dataset data = bench::generateDataset(QDir(dir.filePath(QStringLiteral("data"))), records);
    const double generationMs = elapsedMs(generation);

    // The Benchmark's window opens here, after the data has been generated and timed.
    Benchmark benchmark(options, data, QDir(dir.filePath(QStringLiteral("work"))));
    benchmark.run();

    QTextStream out(stdout);
    out << QStringLiteral("Velunka benchmark: %1 row files × %L2 records = %L3 persons, %4 MiB; generated in %5 s.\n")
               .arg(store::kRowFileCount)
               .arg(records)
               .arg(data.totalRecords)
               .arg(double(data.totalBytes) / (1024.0 * 1024.0), 0, 'f', 1)
               .arg(generationMs / 1000.0, 0, 'f', 1);
    out << QStringLiteral("Medians of %1 runs after one warm-up, program and baseline taking turns. "
                          "Qt %2, platform %3, build %4.\n\n")
               .arg(options.runs)
               .arg(QString::fromLatin1(qVersion()), QGuiApplication::platformName(),
                    QString::fromLatin1(VELUNKA_BUILD_TYPE));
    // The table first, then the checks, so that a failed check still leaves the figures on screen.
    bench::printTable(out, benchmark.rows());
    out << u'\n' << QStringLiteral("Checks (the figures mean something only where the handler did its job):\n");
    for (const QString& c : benchmark.checks())
        out << QStringLiteral("  ") << c << u'\n';
    if (options.verbose) {
        out << u'\n' << QStringLiteral("Timed runs (ms; MiB for figures 7 and 8):\n");
        for (const QString& s : benchmark.samples())
            out << QStringLiteral("  ") << s << u'\n';
    }
    out.flush();
    // A figure whose handler did not do its job measured nothing.
    if (!benchmark.allChecksPassed())
        fail(QStringLiteral("a check failed: the figures above mean nothing"));
    if (options.judged()) {
        for (const Row& row : benchmark.rows()) {
            // Only a judged run looks at goals, and reference rows never count.
            if (!row.reference && !row.met())
                fail(QStringLiteral("figure %1 missed its goal").arg(row.figure.section(u' ', 0, 0)));
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The window is driven offscreen unless a platform is asked for; the
    // probes inherit the same choice.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every Failure thrown below lands here, after runBenchmark's destructors have removed the
    // temporary folder.
    try {
        const Options options = parseArguments(QCoreApplication::arguments());
        window::setUpApplication(app);
        runBenchmark(options);
    } catch (const bench::Failure& failure) {
        std::fprintf(stderr, "velunka_bench: %s\n", qPrintable(failure.what));
        // Exit status 1 for a benchmark failure, a failed check or a missed goal.
        return 1;
    }
    return 0;
}
