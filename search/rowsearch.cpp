/*
 * Runs the two kinds of search over the row files and gathers a SearchOutcome: the names found,
 * the record each came from, and the files left out. Both searches hand a per-record test to
 * store::walkRowFileFields, which passes on only the fields asked for, 名前 first. Each test returns
 * false so that the walk goes on to the end of the file. A file that cannot be read is listed in
 * unreadable, and the search goes on without it.
 */
#include "search/rowsearch.h"

#include "search/fieldtest.h"
#include "store/readingroute.h"
#include "store/rowfiles.h"
#include "store/rowwalk.h"

namespace search {
namespace {

constexpr qsizetype kNameWidth = ResultNames::kWidth;

} // namespace

SearchOutcome fieldSearch(const QDir& dir, SearchMode mode, const QString& text)
{
    const SearchModeInfo& info = modeInfo(mode);
    // The field trimmed, then a plain substring test of the text as typed.
    const SubstringTest wanted(text);
    // What a walk hands on: the name, then the searched fields.
    QList<store::Field> read{store::Field::Namae};
    for (const store::Field field : info.fields())
        read.append(field);
    SearchOutcome found;
    for (int row = 0; row < store::kRowFileCount; ++row) {
        const auto test = [&](QByteArrayView fields, store::RecordNumber n) {
            const QByteArrayView name = fields.first(kNameWidth);
            // at steps through the fields in the order of read: the name width first, then each
            // searched field's width in turn.
            qsizetype at = kNameWidth;
            for (const store::Field field : info.fields()) {
                const qsizetype width = store::fieldInfo(field).width;
                // A record that holds the text in several fields, such as two of the three 官位
                // fields, is added once for each field, so names and hits may repeat it.
                if (wanted.occursIn(fields.sliced(at, width))) {
                    found.names.add(name);
                    found.hits.append({row, n});
                }
                at += width;
            }
            return false;
        };
        const QString fileName = store::rowFileName(row);
        store::Fault fault;
        if (!store::walkRowFileFields(store::rowFilePath(dir, fileName), read, test, &fault))
            found.unreadable.append({fileName, fault});
    }
    return found;
}

SearchOutcome readingSearch(const QDir& dir, const QString& text)
{
    const int row = store::readingRoute(text);
    // Refused: no file is read, rowFile stays -1 and every list stays empty.
    if (row < 0) {
        SearchOutcome refused;
        refused.readingRefused = true;
        return refused;
    }
    const QString fileName = store::rowFileName(row);
    // The reading trimmed, matched against the pattern "text*".
    const ReadingTest pattern(text);
    static constexpr store::Field kRead[] = {store::Field::Namae, store::Field::Yomi};
    SearchOutcome found;
    found.rowFile = row;
    const auto test = [&](QByteArrayView fields, store::RecordNumber n) {
        // Only 名前 and 読み were read, so everything after the name is the reading.
        if (pattern.matches(fields.sliced(kNameWidth))) {
            found.names.add(fields.first(kNameWidth));
            found.hits.append({row, n});
        }
        return false;
    };
    store::Fault fault;
    if (!store::walkRowFileFields(store::rowFilePath(dir, fileName), kRead, test, &fault))
        found.unreadable.append({fileName, fault});
    return found;
}

} // namespace search
