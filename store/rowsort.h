#pragma once

#include "store/rowedit.h"

#include <QString>

#include <memory>

// Putting the persons of a row file in the order of their readings, as a
// dictionary lists them.
namespace store {

// What sorting a row file came to.
struct SortResult
{
    // The records were in order already (or there were none): nothing was
    // written, and rewrite is Done.
    bool inOrder = false;
    // How the file in order was put in place, or why it was not.
    RewriteResult rewrite;
};

// Puts the whole records of the row file at path in order by 読み, then by
// 名前, each as its text decoded and trimmed, compared character by character
// in code point order: in the hiragana block that is あいうえお order, each
// voiced or small kana right beside its plain one. Records alike in both keep
// their order. A partial record at the end (a file cut short) stays at the
// end, byte for byte. A file in order, or missing, is not written; any other
// is replaced all or nothing as rewriteRowFile replaces it (nothing written
// when the file changes meanwhile: Changed), its old content kept by keeper
// (the history's, as the version before a change of kind Sort). The keys of
// all records are held at once, some 50 bytes a record; the records
// themselves are read again, one at a time, as the new file is written.
SortResult sortRowFile(const QString& path, std::unique_ptr<VersionKeeper> keeper);

} // namespace store
