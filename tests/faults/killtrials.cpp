// Kills a store driver with SIGKILL at random moments while it rewrites row
// files, and checks after every kill that each row file holds exactly the
// bytes it held before the edit under way or exactly the bytes after it, a
// whole number of records, and that the temporary files the kill left are
// all removed by removeLeftoverTemporaryFiles. Every version in the history
// must be a content its row file had, whole, and the history stays within the
// driver's limits.
//
// Any program can be the driver: it is run as
//   DRIVER [--driver-arg ARG]... DATA-DIR JOURNAL SEED
// and must change the row files it finds in DATA-DIR without end, writing
// every edit to JOURNAL before and after it (faults/journal.h).

#include "faults/journal.h"
#include "store/history.h"
#include "store/recordform.h"
#include "store/rowfiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <array>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Counts
{
    int trials = 0;
    qint64 editsFinished = 0;
    int killedMidEdit = 0;
    int foundOld = 0;
    int foundNew = 0;
    int leftoversRemoved = 0;
    qint64 versionsChecked = 0;
    int violations = 0;
};

class Harness
{
public:
    Harness(const QString& driver, const QStringList& driverArgs, const QDir& data, const QDir& journals)
        : m_driver(driver), m_driverArgs(driverArgs), m_data(data), m_journals(journals)
    {
    }

    // Row files of records named by their file and place, with some that a
    // name cannot tell apart: two persons of one name side by side, and
    // records whose name field is all zero bytes (left out of the name list).
    // The check compares whole files, so these must come out as whole as any.
    // With throughLinks, each row file is a symlink to a file beside it
    // ("本体-0.txt"), which the saves write through and must keep a link.
    bool makeFiles(int files, int records, bool throughLinks)
    {
        m_throughLinks = throughLinks;
        const store::FieldInfo& namae = store::fieldInfo(store::Field::Namae);
        for (int i = 0; i < files; ++i) {
            QByteArray bytes;
            bytes.reserve(qsizetype(records) * store::kRecordSize);
            for (int k = 0; k < records; ++k) {
                store::PersonRecord record;
                record[store::Field::Namae] = QStringLiteral("r%1-%2").arg(i).arg(k % 7 == 3 ? k - 1 : k);
                record[store::Field::Sigo] = QString::number(k); // the two of one name are two records
                QByteArray form = *store::buildRecordForm(record);
                if (k % 11 == 5)
                    form.replace(namae.offset, namae.width, QByteArray(namae.width, '\0'));
                bytes.append(form);
            }
            const QString real = throughLinks ? QStringLiteral("本体-%1.txt").arg(i) : store::rowFileName(i);
            QFile file(m_data.filePath(real));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
            if (throughLinks && !QFile::link(real, m_data.filePath(store::rowFileName(i))))
                return false;
            m_model[size_t(i)] = bytes;
            m_present[size_t(i)] = true;
            remember(i, bytes);
        }
        return true;
    }

    // False when the driver could not be run or ended by itself: more trials would tell nothing new.
    bool trial(quint32 seed, int maxDelayMs)
    {
        ++m_counts.trials;
        const QString journal = m_journals.filePath(QStringLiteral("journal-%1").arg(m_counts.trials));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(m_driver, m_driverArgs + QStringList{m_data.path(), journal, QString::number(seed)});
        if (!driver.waitForStarted(10000)) {
            violation(QStringLiteral("the driver did not start: %1").arg(driver.errorString()));
            return false;
        }

        // Once it has begun its first edit, let it run for a random while.
        QElapsedTimer waited;
        waited.start();
        bool ended = false;
        while (QFileInfo(journal).size() == 0 && !ended && waited.elapsed() < 20000)
            ended = driver.waitForFinished(1);
        if (!ended)
            ended = driver.waitForFinished(int(QRandomGenerator::global()->bounded(quint32(maxDelayMs) + 1)));
        if (!ended) {
            driver.kill();
            driver.waitForFinished(10000);
        }
        if (driver.exitStatus() != QProcess::CrashExit) {
            violation(QStringLiteral("the driver ended by itself with status %1").arg(driver.exitCode()));
            return false;
        }
        check(journal);
        return true;
    }

    const Counts& counts() const { return m_counts; }

private:
    void violation(const QString& what)
    {
        ++m_counts.violations;
        out() << "trial " << m_counts.trials << ": " << what << Qt::endl;
    }

    // Replays the journal on the files as they were before the trial.
    void check(const QString& journalPath)
    {
        const std::optional<QList<faults::JournalEntry>> entries = faults::parseJournal(readAll(journalPath));
        if (!entries)
            return violation(QStringLiteral("the journal does not parse"));
        std::array<QByteArray, store::kRowFileCount> expected = m_model;
        int inFlightFile = -1;
        QByteArray inFlightAfter;
        for (const faults::JournalEntry& entry : *entries) {
            if (!m_present[size_t(entry.file)])
                return violation(QStringLiteral("an edit of a file the trial did not make"));
            const std::optional<QByteArray> after = faults::applied(expected[size_t(entry.file)], entry.edit);
            if (!entry.end) { // under way at the kill; the parser allows this for the last entry only
                inFlightFile = entry.file;
                inFlightAfter = after.value_or(expected[size_t(entry.file)]);
                break;
            }
            ++m_counts.editsFinished;
            const store::RewriteStatus should = after ? store::RewriteStatus::Done : store::RewriteStatus::Changed;
            if (*entry.end != should) {
                return violation(
                    QStringLiteral("edit %1 ended %2 where %3 was due")
                        .arg(entry.seq)
                        .arg(QLatin1String(faults::statusName(*entry.end)), QLatin1String(faults::statusName(should))));
            }
            if (after) {
                expected[size_t(entry.file)] = *after;
                remember(entry.file, *after);
            }
        }
        if (inFlightFile >= 0)
            remember(inFlightFile, inFlightAfter);

        for (int i = 0; i < store::kRowFileCount; ++i) {
            if (!m_present[size_t(i)])
                continue;
            if (m_throughLinks && !QFileInfo(m_data.filePath(store::rowFileName(i))).isSymLink())
                violation(QStringLiteral("%1 is no longer a link").arg(store::rowFileName(i)));
            const QByteArray actual = readAll(m_data.filePath(store::rowFileName(i)));
            if (actual.size() % store::kRecordSize != 0)
                violation(QStringLiteral("%1 is %2 bytes, no whole number of records")
                              .arg(store::rowFileName(i))
                              .arg(actual.size()));
            if (i == inFlightFile) {
                ++m_counts.killedMidEdit;
                if (actual == expected[size_t(i)])
                    ++m_counts.foundOld;
                else if (actual == inFlightAfter)
                    ++m_counts.foundNew;
                else
                    violation(
                        QStringLiteral("%1 is neither before nor after the edit under way").arg(store::rowFileName(i)));
            } else if (actual != expected[size_t(i)]) {
                violation(QStringLiteral("%1 is not what its finished edits made").arg(store::rowFileName(i)));
            }
            m_model[size_t(i)] = actual;
        }

        checkHistory();

        const auto temporaryFiles = [this] {
            int count = 0;
            for (const QString& name : m_data.entryList(QDir::Files | QDir::Hidden | QDir::System))
                count += store::isTemporaryFileName(name) ? 1 : 0;
            return count;
        };
        const int left = temporaryFiles();
        const int removed = store::removeLeftoverTemporaryFiles(m_data);
        m_counts.leftoversRemoved += removed;
        if (removed != left || temporaryFiles() != 0)
            violation(QStringLiteral("%1 temporary files left, %2 removed").arg(left).arg(removed));
    }

    // Every content a row file has had in this series, by its hash.
    void remember(int file, const QByteArray& bytes)
    {
        m_contents[size_t(file)].insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
    }

    // Each version is a content its row file had, whole; what a kill left
    // unfinished goes at the next prune, and the history keeps to its limits.
    void checkHistory()
    {
        std::array<int, store::kRowFileCount> count{};
        for (const store::Version& v : store::listVersions(m_data)) {
            ++m_counts.versionsChecked;
            ++count[size_t(v.rowFile)];
            const QByteArray bytes = readAll(v.path);
            if (!m_present[size_t(v.rowFile)] ||
                !m_contents[size_t(v.rowFile)].contains(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)))
                violation(QStringLiteral("the version %1 is no content its row file had").arg(v.path));
        }
        for (int i = 0; i < store::kRowFileCount; ++i) {
            if (count[size_t(i)] > faults::kDriverHistoryLimits.keepPerFile + 1)
                violation(QStringLiteral("%1 versions of %2 kept").arg(count[size_t(i)]).arg(store::rowFileName(i)));
        }
        store::pruneHistory(m_data);
        const QDir history(m_data.filePath(store::historyFolderName()));
        const QStringList names =
            history.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (names.size() != store::listVersions(m_data).size())
            violation(QStringLiteral("the history holds more than versions: %1").arg(names.join(u' ')));
    }

    QString m_driver;
    QStringList m_driverArgs;
    QDir m_data;
    QDir m_journals;
    std::array<QByteArray, store::kRowFileCount> m_model;
    std::array<bool, store::kRowFileCount> m_present{};
    std::array<QSet<QByteArray>, store::kRowFileCount> m_contents;
    Counts m_counts;
    bool m_throughLinks = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kills a store driver at random moments and checks the row files."));
    parser.addHelpOption();
    const QCommandLineOption driverOption(QStringLiteral("driver"), QStringLiteral("The driver program."),
                                          QStringLiteral("program"));
    const QCommandLineOption driverArgOption(QStringLiteral("driver-arg"),
                                             QStringLiteral("An argument put before the driver's own ones."),
                                             QStringLiteral("arg"));
    const QCommandLineOption trialsOption(QStringLiteral("trials"), QStringLiteral("How many kills."),
                                          QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption recordsOption(QStringLiteral("records"), QStringLiteral("Records in each row file."),
                                           QStringLiteral("n"), QStringLiteral("3000"));
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("How many row files (1 to 10)."),
                                         QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption delayOption(
        QStringLiteral("max-delay-ms"),
        QStringLiteral("The longest wait before a kill (default: longer for larger files)."), QStringLiteral("ms"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("The first driver seed."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption linksOption(QStringLiteral("through-links"),
                                         QStringLiteral("Make each row file a link to a file in the same folder."));
    parser.addOptions({driverOption, driverArgOption, trialsOption, recordsOption, filesOption, delayOption, seedOption,
                       linksOption});
    parser.process(app);

    const int trials = parser.value(trialsOption).toInt();
    const int records = parser.value(recordsOption).toInt();
    const int files = parser.value(filesOption).toInt();
    // A rewrite takes longer the larger the file; kills should land inside one or two.
    const int maxDelay = parser.isSet(delayOption) ? parser.value(delayOption).toInt() : 20 + records / 100;
    if (!parser.isSet(driverOption) || trials < 1 || records < 0 || files < 1 || files > store::kRowFileCount ||
        maxDelay < 0)
        parser.showHelp(64);

    QTemporaryDir data;
    QTemporaryDir journals;
    if (!data.isValid() || !journals.isValid()) {
        out() << "cannot make the working folders" << Qt::endl;
        return 1;
    }
    Harness harness(parser.value(driverOption), parser.values(driverArgOption), QDir(data.path()),
                    QDir(journals.path()));
    if (!harness.makeFiles(files, records, parser.isSet(linksOption))) {
        out() << "cannot write the row files" << Qt::endl;
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const quint32 seed = parser.value(seedOption).toUInt();
    for (int i = 0; i < trials; ++i) {
        if (!harness.trial(seed + quint32(i), maxDelay))
            break;
    }

    const Counts& c = harness.counts();
    out() << "kills: " << c.trials << ", edits finished: " << c.editsFinished
          << ", killed mid-edit: " << c.killedMidEdit << " (found wholly old: " << c.foundOld
          << ", wholly new: " << c.foundNew << "), leftover temporary files removed: " << c.leftoversRemoved
          << ", versions checked: " << c.versionsChecked << ", violations: " << c.violations << ", " << timer.elapsed()
          << " ms" << Qt::endl;
    // Kills that never land inside an edit would test nothing.
    if (c.trials >= 20 && c.killedMidEdit == 0) {
        out() << "no kill landed inside an edit" << Qt::endl;
        return 1;
    }
    return c.violations == 0 ? 0 : 1;
}
