#include "core/datafolder.h"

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

namespace core {

const QString kLockFileName = QString::fromUtf16(store::kLockFileName);

namespace {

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

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velunka");
}

bool isDataFolder(const QDir& dir)
{
    return store::holdsRowFile(dir) || QFileInfo::exists(dir.filePath(kSettingsFile));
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
    return lock.outcome() == store::FolderLock::Outcome::Failed && isUnwritable(store::Fault::system(lock.error()));
}

void tellLockRefused(const store::FolderLock& lock, const QDir& dir, Messages& messages)
{
    switch (lock.outcome()) {
    case store::FolderLock::Outcome::Locked:
        break;
    case store::FolderLock::Outcome::Held:
        messages.tell({Problem::Kind::FolderHeld, dir.path(), {}});
        break;
    case store::FolderLock::Outcome::NotARegularFile:
        messages.tell({Problem::Kind::LockNotAFile, lock.path(), {}});
        break;
    case store::FolderLock::Outcome::Failed:
        messages.tell({Problem::Kind::LockFailed, lock.path(), store::Fault::system(lock.error())});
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
        messages.tell({Problem::Kind::HeldAtCommand, dir.path(), {}});
    else
        tellLockRefused(*lock, dir, messages);
    return nullptr;
}

std::optional<Problem> seedSampleData(const QDir& dir)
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
            Problem problem{Problem::Kind::SampleNotSeeded, dir.path(), {}};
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
    Problem problem{Problem::Kind::LegacyNames, dir.path(), {}};
    problem.legacy = report;
    messages.tell(problem);
}

std::optional<OpenedFolder> openDataFolder(const QString& given, const QDir& current, Messages& messages)
{
    const FolderChoice choice = chooseDataFolder(given, current);
    const QDir dir(choice.path);
    const QFileInfo info(choice.path);
    if (choice.perUser && !info.exists() && !QDir().mkpath(choice.path)) {
        messages.tell({Problem::Kind::FolderNotMade, dir.path(), {}});
        return std::nullopt;
    }
    if (!QFileInfo(choice.path).isDir()) {
        messages.tell(
            {QFileInfo::exists(choice.path) ? Problem::Kind::NotAFolder : Problem::Kind::NoFolder, dir.path(), {}});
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
    if (const std::optional<store::UnfinishedImport> unfinished = store::readImportNote(dir, &noteFault)) {
        Problem problem{Problem::Kind::ImportUnfinished, dir.path(), {}};
        problem.unfinished = *unfinished;
        messages.tell(problem);
    } else if (noteFault.isNone())
        store::dropImportNote(dir);

    if (choice.perUser && !isDataFolder(dir)) {
        if (const std::optional<Problem> problem = seedSampleData(dir)) {
            messages.tell(*problem);
            return std::nullopt;
        }
    }
    return OpenedFolder{dir, std::move(lock), false, {}};
}

} // namespace core
