/*
 * Finds row files still named by their CP932 bytes and gives them the name QFile::encodeName makes
 * of rowFileName, working on raw byte paths with lstat, renameat2, link and unlink. rowFileNames
 * probes both paths for an index, and rowFileNativePath, holdsRowFile and adoptLegacyRowFileNames
 * all decide from that. Adoption renames only where the old name alone is present, never
 * overwriting, and syncs the folder once if anything was renamed.
 */
#include "store/legacynames.h"

#include "store/rowfiles.h"
#include "store/safefile.h"
#include "text/cp932.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

QByteArray nativeFolder(const QDir& dir)
{
    return QFile::encodeName(dir.absolutePath()) + '/';
}

QByteArray properNativePath(const QDir& dir, int index)
{
    return nativeFolder(dir) + QFile::encodeName(rowFileName(index));
}

bool existsAtAll(const QByteArray& path)
{
    struct stat st;
    // Any lstat failure other than ENOENT, such as EACCES, counts as present, so an entry that
    // cannot be checked still holds the proper name and blocks the rename.
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QByteArray legacyRowFileName(int index)
{
    return text::encodeCp932(rowFileName(index)).bytes;
}

QByteArray legacyRowFileNativePath(const QDir& dir, int index)
{
    return nativeFolder(dir) + legacyRowFileName(index);
}

RowFileNames rowFileNames(const QDir& dir, int index)
{
    const bool proper = existsAtAll(properNativePath(dir, index));
    // A symlink or folder under the old name reads as absent, so it is never renamed.
    const bool legacy = isRegularFile(legacyRowFileNativePath(dir, index));
    if (proper)
        return legacy ? RowFileNames::Both : RowFileNames::Proper;
    return legacy ? RowFileNames::Legacy : RowFileNames::None;
}

QByteArray rowFileNativePath(const QDir& dir, int index)
{
    // With Both, the proper name wins.
    return rowFileNames(dir, index) == RowFileNames::Legacy ? legacyRowFileNativePath(dir, index)
                                                            : properNativePath(dir, index);
}

bool holdsRowFile(const QDir& dir)
{
    for (int i = 0; i < kRowFileCount; ++i) {
        if (rowFileNames(dir, i) != RowFileNames::None)
            return true;
    }
    return false;
}

int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these three errors fall back to link and unlink; EEXIST, when to exists, is returned as
    // is.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

LegacyNameReport adoptLegacyRowFileNames(const QDir& dir)
{
    LegacyNameReport report;
    for (int i = 0; i < kRowFileCount; ++i) {
        const QString name = rowFileName(i);
        switch (rowFileNames(dir, i)) {
        case RowFileNames::None:
        case RowFileNames::Proper:
            break;
        case RowFileNames::Both:
            report.bothNames.append(name);
            break;
        case RowFileNames::Legacy:
            if (const int error = renameNoReplace(legacyRowFileNativePath(dir, i), properNativePath(dir, i)))
                report.failed.append({name, error});
            else
                report.renamed.append(name);
            break;
        }
    }
    if (!report.renamed.isEmpty())
        syncFolder(dir.absolutePath()); // the renames hold without it until a power cut
    return report;
}

} // namespace store
