#pragma once

#include "store/recordform.h"
#include "store/rowfile.h"
#include "text/trim.h"

#include <QByteArray>
#include <QString>

namespace search {

// A record's 名前, trimmed: what the result list shows and what opening a
// result compares with.
inline QString trimmedName(QByteArrayView record)
{
    return text::decodeTrimmed(store::fieldBytes(record, store::Field::Namae));
}

// One line of the message that names the row files a search could not read.
inline QString unreadableFile(const QString& fileName, const QString& reason)
{
    return QStringLiteral("「%1」(%2)").arg(fileName, reason);
}

// Reads the row file at path record by record from record 1 and hands every
// whole record to visit(record, number), until visit returns true or the
// file ends. The read that finds the end (all zero bytes, or the rest of a
// file cut short) is not handed on. Returns false when the file could not be
// opened or read, with the reason in *error.
template <typename Visit> bool walkRowFile(const QString& path, Visit visit, QString* error)
{
    store::RowFile file(path);
    if (file.open()) {
        for (store::RecordNumber n = 1; !file.atEnd(); ++n) {
            const QByteArrayView record = file.readRecordView(n);
            if (file.atEnd() || visit(record, n))
                break;
        }
        file.close();
    }
    if (file.hasError()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace search
