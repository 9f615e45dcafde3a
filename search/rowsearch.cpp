#include "search/rowsearch.h"

#include "search/fieldtest.h"
#include "search/resultname.h"
#include "store/readingroute.h"
#include "store/rowfiles.h"
#include "store/rowwalk.h"

namespace search {
SearchOutcome fieldSearch(const QDir& dir, SearchMode mode, const QString& text)
{
    const SearchModeInfo& info = modeInfo(mode);
    // The field trimmed, then a plain substring test of the text as typed.
    const SubstringTest wanted(text);
    SearchOutcome found;
    int row = 0;
    const auto test = [&](QByteArrayView record, store::RecordNumber n) {
        for (const store::Field field : info.fields()) {
            if (wanted.occursIn(store::fieldBytes(record, field))) {
                found.names.append(trimmedName(record));
                found.hits.append({row, n});
            }
        }
        return false;
    };
    for (int i = 0; i < store::kRowFileCount; ++i) {
        row = i;
        const QString fileName = store::rowFileName(i);
        store::Fault fault;
        if (!store::walkRowFile(store::rowFilePath(dir, fileName), test, &fault))
            found.unreadable.append({fileName, fault});
    }
    return found;
}

SearchOutcome readingSearch(const QDir& dir, const QString& text)
{
    const int row = store::readingRoute(text);
    if (row < 0) {
        SearchOutcome refused;
        refused.readingRefused = true;
        return refused;
    }
    const QString fileName = store::rowFileName(row);
    // The reading trimmed, matched against the pattern "text*".
    const ReadingTest pattern(text);
    SearchOutcome found;
    found.rowFile = row;
    const auto test = [&](QByteArrayView record, store::RecordNumber n) {
        if (pattern.matches(store::fieldBytes(record, store::Field::Yomi))) {
            found.names.append(trimmedName(record));
            found.hits.append({row, n});
        }
        return false;
    };
    store::Fault fault;
    if (!store::walkRowFile(store::rowFilePath(dir, fileName), test, &fault))
        found.unreadable.append({fileName, fault});
    return found;
}

} // namespace search
