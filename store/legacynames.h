#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

// Row files copied from an old Windows archive keep their names as CP932
// bytes, which are not valid UTF-8. Qt decodes file names as UTF-8 and cannot
// address such names, so everything here works on raw names with POSIX calls.
namespace store {

// The CP932 bytes of row file index's name, as Windows wrote it.
QByteArray legacyRowFileName(int index);

// What a folder holds of one row file under its two names. Anything at all
// under the proper name counts; under the old name only a regular file does.
enum class RowFileNames { None, Proper, Legacy, Both };
RowFileNames rowFileNames(const QDir& dir, int index);

// The native path of the file that holds row file index's records: its proper
// name, or its old one when only that is there.
QByteArray rowFileNativePath(const QDir& dir, int index);
QByteArray legacyRowFileNativePath(const QDir& dir, int index);

// True when the folder holds one of the ten row files under either name.
bool holdsRowFile(const QDir& dir);

// What giving the old names their proper ones did, by proper name.
struct LegacyNameReport
{
    QStringList renamed;   // now under the proper name
    QStringList bothNames; // both names present: neither touched
    struct Failure
    {
        QString name; // the proper name
        int error;    // the errno of the rename; the file keeps its old name
    };
    QList<Failure> failed;

    bool isEmpty() const { return renamed.isEmpty() && bothNames.isEmpty() && failed.isEmpty(); }
};

// Renames every row file found only under its old name to its proper name.
// Never replaces a file: where the proper name exists, both stay as they are.
LegacyNameReport adoptLegacyRowFileNames(const QDir& dir);

// Renames from to to unless to exists (atomically where the file system
// allows it). Returns the errno of the failure, or 0.
int renameNoReplace(const QByteArray& from, const QByteArray& to);

} // namespace store
