#include "search/rowsearch.h"

#include "search/fieldtest.h"
#include "store/readingroute.h"
#include "store/rowfiles.h"
#include "store/rowwalk.h"

namespace search {
namespace {

constexpr qsizetype kNameWidth = ResultNames::kWidth;

// A row file that could not be read, and why.
struct Unreadable
{
    QString fileName;
    QString reason;
};

// A row file that cannot be read does not stop a search: the others are
// searched, and one message afterwards names the files left out.
SearchOutcome outcome(SearchOutcome result, const QList<Unreadable>& unreadable, const QString& notFound)
{
    if (!unreadable.isEmpty()) {
        result.warning = QStringLiteral("次の行ファイルは読み込めなかったため、検索から除きました。");
        for (const Unreadable& file : unreadable)
            result.warning += QStringLiteral("\n「%1」(%2)").arg(file.fileName, file.reason);
    }
    if (result.names.isEmpty())
        result.notice = notFound;
    return result;
}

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
    QList<Unreadable> unreadable;
    int row = 0;
    const auto test = [&](QByteArrayView fields, store::RecordNumber n) {
        const QByteArrayView name = fields.first(kNameWidth);
        qsizetype at = kNameWidth;
        for (const store::Field field : info.fields()) {
            const qsizetype width = store::fieldInfo(field).width;
            if (wanted.occursIn(fields.sliced(at, width))) {
                found.names.add(name);
                found.hits.append({row, n});
            }
            at += width;
        }
        return false;
    };
    for (int i = 0; i < store::kRowFileCount; ++i) {
        row = i;
        const QString fileName = store::rowFileName(i);
        QString error;
        if (!store::walkRowFileFields(store::rowFilePath(dir, fileName), read, test, &error))
            unreadable.append({fileName, error});
    }
    return outcome(std::move(found), unreadable, QString::fromUtf16(info.notFound));
}

SearchOutcome readingSearch(const QDir& dir, const QString& text)
{
    const int row = store::readingRoute(text);
    if (row < 0) {
        SearchOutcome refused;
        refused.notice = QStringLiteral("入力文字が不正です。");
        return refused;
    }
    const QString fileName = store::rowFileName(row);
    // The reading trimmed, matched against the pattern "text*".
    const ReadingTest pattern(text);
    static constexpr store::Field kRead[] = {store::Field::Namae, store::Field::Yomi};
    SearchOutcome found;
    QList<Unreadable> unreadable;
    const auto test = [&](QByteArrayView fields, store::RecordNumber n) {
        if (pattern.matches(fields.sliced(kNameWidth))) {
            found.names.add(fields.first(kNameWidth));
            found.hits.append({row, n});
        }
        return false;
    };
    QString error;
    if (!store::walkRowFileFields(store::rowFilePath(dir, fileName), kRead, test, &error))
        unreadable.append({fileName, error});
    SearchOutcome result =
        outcome(std::move(found), unreadable, QString::fromUtf16(modeInfo(SearchMode::Reading).notFound));
    result.rowFile = row;
    return result;
}

} // namespace search
