// Drives the row-file store from the command line, one save per run or saves
// without end, for the fault and kill tests.
//
//   storedriver rewrite FILE insert|remove|replace N [NAME [EXPECTED-NAME]]
//       one rewriteWithHistory; the form is a record named NAME, the expected
//       beginning the 名前 field of a record named EXPECTED-NAME; a line
//       "NotKept: REASON" follows the status when the old file could not
//       be kept in the history
//   storedriver replace FILE TEXT      replaceRowFile with TEXT (UTF-8), a row
//       file's old content kept in the history
//   storedriver colour FILE COLOUR     writeBackColour
//   storedriver churn DIR JOURNAL SEED rewrites of the row files in DIR until
//       killed, each written to JOURNAL before and after (faults/journal.h)
//   storedriver append FILE COUNT PAUSE-MS
//       another program's writes: COUNT records named a1, a2, ..., each
//       appended with one write() on a descriptor of its own, PAUSE-MS apart
//       (ten times that after every twentieth)
//
// Exit status: 0 done, 1 failed (the reason on stderr), 2 Changed, 64 usage.

#include "core/problem.h"
#include "core/settings.h"
#include "faults/journal.h"
#include "store/history.h"
#include "store/recordform.h"
#include "store/rowedit.h"
#include "store/rowfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray namedForm(const QString& name)
{
    store::PersonRecord record;
    record[store::Field::Namae] = name;
    return store::buildRecordForm(record).value_or(QByteArray());
}

int usage()
{
    QTextStream(stderr) << "usage: storedriver rewrite FILE insert|remove|replace N [NAME [EXPECTED-NAME]]\n"
                           "       storedriver replace FILE TEXT\n"
                           "       storedriver colour FILE COLOUR\n"
                           "       storedriver churn DIR JOURNAL SEED\n"
                           "       storedriver append FILE COUNT PAUSE-MS\n";
    return 64;
}

int report(store::RewriteStatus status, const QString& reason)
{
    QTextStream(stderr) << faults::statusName(status) << (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
                        << '\n';
    switch (status) {
    case store::RewriteStatus::Done:
        return 0;
    case store::RewriteStatus::Changed:
        return 2;
    default:
        return 1;
    }
}

int rewrite(const QStringList& args)
{
    const std::optional<store::RowEdit::Kind> kind = faults::kindFromName(args[1].toUtf8());
    bool ok = false;
    store::RowEdit edit{kind.value_or(store::RowEdit::Kind::InsertAfter), args[2].toLongLong(&ok), {}, {}};
    if (!kind || !ok)
        return usage();
    if (args.size() > 3)
        edit.form = namedForm(args[3]);
    if (args.size() > 4)
        edit.expected = namedForm(args[4]).first(store::fieldInfo(store::Field::Namae).width);
    const store::RewriteResult result = store::rewriteWithHistory(args[0], edit);
    const int code = report(result.status, core::reasonText(result.fault));
    if (!result.notKept.isNone())
        QTextStream(stderr) << "NotKept: " << core::reasonText(result.notKept) << '\n';
    return code;
}

// Rewrites without end: a random row file of dir, a random edit, an expected
// beginning that mostly holds, sometimes is empty, sometimes is wrong.
int churn(const QDir& dir, const QString& journal, quint32 seed)
{
    faults::DriverJournal log(dir, journal);
    if (!log.usable())
        return usage();
    const QList<int>& files = log.files();

    QRandomGenerator rng(seed);
    const int nameWidth = store::fieldInfo(store::Field::Namae).width;
    for (qint64 seq = 1;; ++seq) {
        const int file = files[rng.bounded(int(files.size()))];
        const QString path = dir.filePath(store::rowFileName(file));
        const qint64 records = QFileInfo(path).size() / store::kRecordSize;
        store::RowEdit edit;
        edit.kind = static_cast<store::RowEdit::Kind>(rng.bounded(3));
        edit.n = rng.bounded(records + 2);
        if (edit.kind != store::RowEdit::Kind::Remove)
            edit.form = namedForm(QStringLiteral("k%1-%2").arg(seed).arg(seq));
        const quint32 choice = rng.bounded(10);
        if (choice == 0) {
            edit.expected = namedForm(QStringLiteral("違う名前")).first(nameWidth);
        } else if (choice > 1 && edit.n > 0) {
            store::RowFile reader(path);
            if (reader.open())
                edit.expected = reader.readRecord(edit.n).first(nameWidth);
        }
        if (!log.append(faults::beginLine(seq, file, edit)))
            return 1;
        const store::RewriteResult result = store::rewriteWithHistory(path, edit, faults::kDriverHistoryLimits);
        if (!log.append(faults::endLine(seq, result.status)))
            return 1;
        if (result.status != store::RewriteStatus::Done && result.status != store::RewriteStatus::Changed)
            return report(result.status, core::reasonText(result.fault));
    }
}

// Each record is appended as a shell's >> would: open, one write, close.
int append(const QString& path, int count, int pauseMs)
{
    const QByteArray name = QFile::encodeName(path);
    for (int k = 1; k <= count; ++k) {
        const QByteArray form = namedForm(QStringLiteral("a%1").arg(k));
        const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, form.constData(), size_t(form.size())) != form.size() || ::close(fd) != 0)
            return report(store::RewriteStatus::WriteFailed, core::reasonText(store::Fault::lastSystemError()));
        // Now and then a quiet spell, in which a save can get through.
        QThread::msleep(ulong(k % 20 == 0 ? 10 * pauseMs : pauseMs));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == u"rewrite" && args.size() >= 4 && args.size() <= 6)
        return rewrite(args.mid(1));
    if (command == u"replace" && args.size() == 3) {
        store::Fault fault;
        const bool ok = store::replaceRowFile(args[1], args[2].toUtf8(), &fault, nullptr,
                                              store::historyKeeper(args[1], store::ChangeKind::Other));
        return report(ok ? store::RewriteStatus::Done : store::RewriteStatus::WriteFailed, core::reasonText(fault));
    }
    if (command == u"colour" && args.size() == 3) {
        store::Fault fault;
        const bool ok = core::writeBackColour(args[1], args[2].toInt(), &fault);
        return report(ok ? store::RewriteStatus::Done : store::RewriteStatus::WriteFailed, core::reasonText(fault));
    }
    if (command == u"append" && args.size() == 4)
        return append(args[1], args[2].toInt(), args[3].toInt());
    if (command == u"churn" && args.size() == 4)
        return churn(QDir(args[1]), args[2], args[3].toUInt());
    return usage();
}
