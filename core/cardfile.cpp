#include "core/cardfile.h"

#include "browse/cardtexts.h"
#include "search/resultname.h"
#include "store/rowfiles.h"
#include "text/trim.h"

#include <QFile>

#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace core {
namespace {

Problem fileProblem(Problem::Kind kind, const QString& fileName, store::Fault fault = {})
{
    return Problem{kind, fileName, fault};
}

// Record n of the row file at path: its 638 bytes, zero bytes where the file
// holds none. No value when the file cannot be read, with the reason in *fault.
std::optional<QByteArray> readRecordAt(const QString& path, store::RecordNumber n, store::Fault* fault)
{
    store::RowFile file(path);
    QByteArray bytes;
    if (file.open())
        bytes = file.readRecord(n);
    file.close();
    if (file.hasError()) {
        *fault = file.fault();
        return std::nullopt;
    }
    return bytes;
}

// A row file that is not there and could not be made there (a folder nobody
// may write, a disk with no room): it holds no one, which is all a list or a
// search needs to know of it.
bool missingForGood(const QString& path, const store::Fault& fault)
{
    struct stat st;
    return isUnwritable(fault) && ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

QByteArrayView nameField(QByteArrayView record)
{
    return store::fieldBytes(record, store::Field::Namae);
}

ShownCard shownCard(QByteArrayView record, browse::ShownFrom from)
{
    ShownCard card{browse::cardTexts(record, from), {}};
    card.age = browse::ageText(card.texts[store::Field::Seinen], card.texts[store::Field::Botunen]);
    return card;
}

} // namespace

CardFile::CardFile(const QDir& dataDir, const store::HistoryLimits& historyLimits, QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_historyLimits(historyLimits), m_fname(store::rowFileName(0))
{
}

void CardFile::setReadOnly()
{
    if (m_readOnly)
        return;
    m_readOnly = true;
    emit editingChanged();
}

void CardFile::setOnCard(OnCard onCard)
{
    if (onCard == m_onCard)
        return;
    m_onCard = onCard;
    emit editingChanged();
}

QString CardFile::pathOf(const QString& fileName) const
{
    return store::rowFilePath(m_dataDir, fileName);
}

std::optional<Problem> CardFile::loadRow(int row)
{
    m_fname = store::rowFileName(row);
    std::optional<Problem> problem = loadNames();
    setOnCard(m_entries.isEmpty() ? OnCard::Blank : OnCard::Nothing);
    return problem;
}

std::optional<Problem> CardFile::loadNames()
{
    m_chosen.reset();
    if (m_onCard == OnCard::Chosen)
        setOnCard(OnCard::Blank);
    m_renamed.clear();
    m_entries = {};
    m_listedFile = m_fname;
    m_n = 1;
    try {
        browse::NameListing listing = browse::readNameEntries(pathOf(m_fname));
        m_entries = std::move(listing.entries);
        if (!listing.fault.isNone() && !missingForGood(pathOf(m_fname), listing.fault))
            return fileProblem(Problem::Kind::Unreadable, m_fname, listing.fault);
    } catch (const std::bad_alloc&) {
        m_entries = {};
        return fileProblem(Problem::Kind::OutOfMemory, m_fname);
    }
    return std::nullopt;
}

Showing CardFile::select(qsizetype entry)
{
    m_chosen.reset();
    const Showing showing = readEntry(entry);
    setOnCard(showing.card ? OnCard::Chosen : OnCard::Blank);
    return showing;
}

// The card of an entry, which becomes m_chosen when it is found.
Showing CardFile::readEntry(qsizetype entry)
{
    if (entry < 0 || entry >= m_entries.size())
        return {};
    const store::RecordNumber n = m_entries.record(entry);
    std::optional<QByteArray> record;
    Showing showing = readCard(
        m_listedFile, n, [&](const QByteArray& bytes) { return nameField(bytes) == nameAt(entry); },
        Problem::Kind::ListOutdated, browse::ShownFrom::NameList, &record);
    if (record) {
        m_n = n;
        m_chosen = Chosen{m_listedFile, n, std::move(*record)};
    }
    return showing;
}

// Record n of a row file for the card, as long as it still holds the name
// the user chose it by (holdsName); otherwise the problem, outdated when
// another name is there now. The bytes go to *record.
Showing CardFile::readCard(const QString& fileName, store::RecordNumber n,
                           const std::function<bool(const QByteArray&)>& holdsName, Problem::Kind outdated,
                           browse::ShownFrom from, std::optional<QByteArray>* record)
{
    Showing showing;
    try {
        store::Fault fault;
        std::optional<QByteArray> bytes = readRecordAt(pathOf(fileName), n, &fault);
        if (!bytes) {
            showing.problems.append(fileProblem(Problem::Kind::Unreadable, fileName, fault));
        } else if (!holdsName(*bytes)) {
            showing.problems.append(fileProblem(outdated, fileName));
        } else {
            showing.card = shownCard(*bytes, from);
            *record = std::move(bytes);
        }
    } catch (const std::bad_alloc&) {
        showing.problems.append(fileProblem(Problem::Kind::OutOfMemory, fileName));
    }
    return showing;
}

QString CardFile::shownName() const
{
    return hasShown() ? text::trimSpaces(browse::listedName(nameField(m_chosen->bytes))) : QString();
}

std::optional<Problem> CardFile::check(const edit::Card& card) const
{
    if (const std::optional<edit::CardProblem> refused = edit::checkCard(card)) {
        Problem problem = fileProblem(Problem::Kind::CardRefused, {});
        problem.card = *refused;
        return problem;
    }
    return std::nullopt;
}

std::optional<Problem> CardFile::overwrite(const edit::Card& card)
{
    if (!hasShown()) // nothing shown, nothing to write over
        return fileProblem(Problem::Kind::Changed, m_fname);
    if (std::optional<Problem> refused = check(card))
        return refused;
    if (card.texts[store::Field::Namae].isEmpty()) // a name of spaces is a name
        return fileProblem(Problem::Kind::EmptyName, {});
    const std::optional<QByteArray> form = edit::cardForm(card, m_chosen->bytes);
    const store::RowEdit edit{store::RowEdit::Kind::Replace, m_chosen->n, *form, m_chosen->bytes};
    std::optional<Problem> problem = rewrite(m_chosen->fileName, edit);
    if (problem && !problem->saved())
        return problem;
    // Written: the record now holds the card, under whatever name it has.
    m_chosen->bytes = *form;
    m_renamed.insert(m_chosen->n, nameField(*form).toByteArray());
    return problem;
}

std::optional<Problem> CardFile::insertAfter(std::optional<qsizetype> entry, const edit::Card& card)
{
    edit::Card fresh = card;
    fresh.unchanged.reset(); // a new record has no bytes of its own yet
    if (std::optional<Problem> refused = check(fresh))
        return refused;
    if (card.texts[store::Field::Namae].isEmpty()) // a person is listed and found by name
        return fileProblem(Problem::Kind::EmptyName, {});
    const store::RecordNumber after = entry ? m_entries.record(*entry) : 0;
    // The record to insert after must still be the one chosen: all of it
    // where its card was shown, its name at least otherwise.
    const QByteArray expected = !entry ? QByteArray() : isChosen(*entry) ? m_chosen->bytes : nameAt(*entry);
    std::optional<Problem> problem =
        rewrite(m_listedFile, {store::RowEdit::Kind::InsertAfter, after, *edit::cardForm(fresh, {}), expected});
    if (!problem || problem->saved())
        setOnCard(OnCard::Nothing);
    return problem;
}

std::optional<Problem> CardFile::remove(qsizetype entry)
{
    if (!hasShown() || !isChosen(entry)) // the card shows another record, or none
        return fileProblem(Problem::Kind::Changed, m_listedFile);
    std::optional<Problem> problem =
        rewrite(m_listedFile, {store::RowEdit::Kind::Remove, m_chosen->n, {}, m_chosen->bytes});
    if (!problem || problem->saved())
        setOnCard(OnCard::Nothing);
    return problem;
}

// Whether the record chosen in the list is that of entry.
bool CardFile::isChosen(qsizetype entry) const
{
    return m_chosen && m_chosen->fileName == m_listedFile && entry >= 0 && entry < m_entries.size() &&
           m_chosen->n == m_entries.record(entry);
}

// The name the file should hold at the record of an entry: the listed one,
// unless this program has written another over it since.
QByteArray CardFile::nameAt(qsizetype entry) const
{
    const store::RecordNumber n = m_entries.record(entry);
    return m_renamed.value(n, m_entries.nameBytes(entry).toByteArray());
}

std::optional<Problem> CardFile::rewrite(const QString& fileName, const store::RowEdit& edit)
{
    return problemOf(store::rewriteWithHistory(pathOf(fileName), edit, m_historyLimits), fileName);
}

SearchResult CardFile::search(const QString& text)
{
    m_found = {};
    m_hits.clear();
    m_chosen.reset();
    setOnCard(OnCard::Nothing);
    try {
        search::SearchOutcome outcome;
        if (m_searchMode == search::SearchMode::Reading) {
            outcome = search::readingSearch(m_dataDir, text);
            if (outcome.rowFile >= 0)
                m_fname = store::rowFileName(outcome.rowFile);
        } else {
            outcome = search::fieldSearch(m_dataDir, m_searchMode, text);
        }
        m_found = outcome.names;
        m_hits = std::move(outcome.hits);
        SearchResult result{outcome.names, {}};
        // A row file that cannot be read does not stop a search: the others
        // are searched, and one message afterwards names the files left out.
        Problem leftOut{Problem::Kind::SearchLeftOut, {}, {}};
        for (const search::Unreadable& file : outcome.unreadable) {
            if (!missingForGood(pathOf(file.fileName), file.fault))
                leftOut.leftOut.append({file.fileName, file.fault});
        }
        if (!leftOut.leftOut.isEmpty())
            result.problems.append(leftOut);
        if (outcome.readingRefused) {
            result.problems.append({Problem::Kind::ReadingRefused, {}, {}});
        } else if (outcome.names.isEmpty()) {
            Problem nothing{Problem::Kind::NothingFound, {}, {}};
            nothing.mode = m_searchMode;
            result.problems.append(nothing);
        }
        return result;
    } catch (const std::bad_alloc&) {
        m_found = {};
        m_hits.clear();
        return {{}, {Problem{Problem::Kind::SearchOutOfMemory, {}, {}}}};
    }
}

Showing CardFile::openResult(qsizetype result)
{
    m_chosen.reset();
    setOnCard(OnCard::Nothing); // a result is for reading only
    if (result < 0 || result >= m_found.size())
        return {};
    const search::Hit hit = m_hits.at(result);
    const QString fileName = store::rowFileName(hit.rowFile);
    std::optional<QByteArray> record;
    Showing showing = readCard(
        fileName, hit.record,
        [&](const QByteArray& bytes) { return search::trimmedName(bytes) == m_found.name(result); },
        Problem::Kind::ResultOutdated, browse::ShownFrom::SearchResult, &record);
    if (record) {
        m_fname = fileName;
        m_n = hit.record;
    }
    return showing;
}

} // namespace core
