#include "window/datafolder.h"

#include "store/legacynames.h"
#include "store/rowfiles.h"
#include "store/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace window {

const QString kLockFileName = QString::fromUtf16(store::kLockFileName);

namespace {

QString bulleted(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += QStringLiteral("\n・") + line;
    return text;
}

// Creates path with content; fails rather than replace a file, and removes
// what it wrote when it fails.
bool createFile(const QString& path, const QByteArray& content, store::Fault* fault)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *fault = store::Fault::lastSystemError();
        return false;
    }
    int code = 0;
    for (qsizetype written = 0; written < content.size() && code == 0;) {
        const ssize_t w = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (w > 0)
            written += w;
        else if (w == 0 || errno != EINTR)
            code = w == 0 ? EIO : errno;
    }
    if (code == 0 && ::fdatasync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        *fault = store::Fault::system(code);
        ::unlink(native.constData());
        return false;
    }
    return true;
}

} // namespace

QMessageBox::Icon iconOf(core::Problem::Severity severity)
{
    switch (severity) {
    case core::Problem::Severity::Information:
        return QMessageBox::Information;
    case core::Problem::Severity::Warning:
        return QMessageBox::Warning;
    case core::Problem::Severity::Critical:
        break;
    }
    return QMessageBox::Critical;
}

void tell(Messages& messages, QMessageBox::Icon icon, const QString& text)
{
    messages.show(nullptr, icon, core::kProgramTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

void tell(Messages& messages, const core::Problem& problem)
{
    messages.show(nullptr, iconOf(problem.severity()), problem.title(), problem.text(), QMessageBox::Ok,
                  QMessageBox::Ok);
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velunka");
}

bool isDataFolder(const QDir& dir)
{
    return store::holdsRowFile(dir) || QFileInfo::exists(dir.filePath(core::kSettingsFile));
}

FolderChoice chooseDataFolder(const QString& given, const QDir& current)
{
    if (!given.isEmpty())
        return {QDir(given).absolutePath(), false};
    if (isDataFolder(current))
        return {current.absolutePath(), false};
    return {userDataFolder(), true};
}

namespace {

// Whether a lock failed only because nobody may write the folder (a
// read-only medium or mount, or no write permission), or because its disk
// has no room for the lock file, not even for an empty one (its space or its
// file entries are used up). Nothing could be saved there either way.
bool folderUnwritable(const store::FolderLock& lock)
{
    return lock.outcome() == store::FolderLock::Outcome::Failed &&
           core::isUnwritable(store::Fault::system(lock.error()));
}

void tellLockRefused(const store::FolderLock& lock, const QDir& dir, Messages& messages)
{
    switch (lock.outcome()) {
    case store::FolderLock::Outcome::Locked:
        break;
    case store::FolderLock::Outcome::Held:
        tell(messages, {core::Problem::Kind::FolderHeld, dir.path(), {}});
        break;
    case store::FolderLock::Outcome::NotARegularFile:
        tell(messages, {core::Problem::Kind::LockNotAFile, lock.path(), {}});
        break;
    case store::FolderLock::Outcome::Failed:
        tell(messages, {core::Problem::Kind::LockFailed, lock.path(), store::Fault::system(lock.error())});
        break;
    }
}

} // namespace

std::unique_ptr<store::FolderLock> lockDataFolder(const QDir& dir, Messages& messages)
{
    auto lock = std::make_unique<store::FolderLock>(dir.filePath(kLockFileName));
    if (lock->isLocked())
        return lock;
    // The window cannot do what the command does: the command is to be run
    // again once the folder is free.
    if (lock->outcome() == store::FolderLock::Outcome::Held)
        tell(messages, {core::Problem::Kind::HeldAtCommand, dir.path(), {}});
    else
        tellLockRefused(*lock, dir, messages);
    return nullptr;
}

std::optional<core::Problem> seedSampleData(const QDir& dir)
{
    QStringList created;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString name = store::rowFileName(i);
        QFile sample(QStringLiteral(":/sample/") + name);
        store::Fault fault;
        if (!sample.open(QIODevice::ReadOnly))
            fault = store::Fault::system(EIO); // built into the program: does not happen
        else if (createFile(dir.filePath(name), sample.readAll(), &fault))
            created.append(dir.filePath(name));
        if (!fault.isNone()) {
            // Half a sample would make the folder look used: it is all or nothing.
            for (const QString& path : created)
                QFile::remove(path);
            core::Problem problem{core::Problem::Kind::SampleNotSeeded, dir.path(), {}};
            problem.leftOut.append({name, fault});
            return problem;
        }
    }
    return std::nullopt;
}

void reportLegacyNames(const QDir& dir, const store::LegacyNameReport& report, Messages& messages)
{
    if (report.isEmpty())
        return;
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
    for (const store::LegacyNameReport::Failure& failure : report.failed)
        failures.append(failure.name + QStringLiteral(": ") + core::reasonText(store::Fault::system(failure.error)));
    if (!report.failed.isEmpty()) {
        paragraphs.append(QStringLiteral("古い形式（Shift-JIS）の名前の次の行ファイルは、名前を直せませんでした。"
                                         "この行ファイルの人物は表示されません。") +
                          bulleted(failures));
    }
    const bool problem = !report.bothNames.isEmpty() || !report.failed.isEmpty();
    tell(messages, problem ? QMessageBox::Warning : QMessageBox::Information,
         QStringLiteral("フォルダー「%1」\n\n").arg(core::displayPath(dir.path())) +
             paragraphs.join(QStringLiteral("\n\n")));
}

std::optional<OpenedFolder> openDataFolder(const QString& given, const QDir& current, Messages& messages)
{
    const FolderChoice choice = chooseDataFolder(given, current);
    const QDir dir(choice.path);
    const QFileInfo info(choice.path);
    if (choice.perUser && !info.exists() && !QDir().mkpath(choice.path)) {
        tell(messages, {core::Problem::Kind::FolderNotMade, dir.path(), {}});
        return std::nullopt;
    }
    if (!QFileInfo(choice.path).isDir()) {
        tell(messages,
             {QFileInfo::exists(choice.path) ? core::Problem::Kind::NotAFolder : core::Problem::Kind::NoFolder,
              dir.path(),
              {}});
        return std::nullopt;
    }

    auto lock = std::make_unique<store::FolderLock>(dir.filePath(kLockFileName));
    if (folderUnwritable(*lock)) {
        // No copy of the program can write here, so none needs keeping out:
        // the folder opens for browsing and searching. The window says why.
        return OpenedFolder{dir, nullptr, true, store::Fault::system(lock->error())};
    }
    if (!lock->isLocked()) {
        tellLockRefused(*lock, dir, messages);
        return std::nullopt;
    }

    // The folder is ours from here on. Temporary files left by a save that
    // was interrupted are cleared at this point, before anything is read.
    store::removeLeftoverTemporaryFiles(dir);

    reportLegacyNames(dir, store::adoptLegacyRowFileNames(dir), messages);

    // An import that stopped part way is told at every start until it is
    // finished or taken back; once it is, its note goes.
    store::Fault noteFault;
    if (const std::optional<store::UnfinishedImport> unfinished = store::readImportNote(dir, &noteFault))
        tell(messages, QMessageBox::Warning, core::unfinishedImportText(*unfinished));
    else if (noteFault.isNone())
        store::dropImportNote(dir);

    if (choice.perUser && !isDataFolder(dir)) {
        if (const std::optional<core::Problem> problem = seedSampleData(dir)) {
            tell(messages, *problem);
            return std::nullopt;
        }
    }
    return OpenedFolder{dir, std::move(lock), false, {}};
}

} // namespace window
