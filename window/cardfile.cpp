/*
 * Keeps the list of one row file and the one record chosen from it, and reads, checks and rewrites
 * records for the window. A name list is filled by loadRow or loadNames; select reads an entry's
 * record and checks its name before remembering its bytes. overwrite, insertAfter and remove then
 * hand those bytes to rewriteRowFile as what the file is expected to still hold. search and
 * openResult do the same for search results, and Problem::text turns each failure into a Japanese
 * message.
 */
#include "window/cardfile.h"

#include "browse/cardtexts.h"
#include "search/resultname.h"
#include "store/rowfiles.h"
#include "text/trim.h"

#include <new>

namespace window {
namespace {

Problem fileProblem(Problem::Kind kind, const QString& fileName, const QString& reason = {})
{
    return Problem{kind, fileName, reason};
}

// Record n of the row file at path: its 638 bytes, zero bytes where the file
// holds none. No value when the file cannot be read, with the reason in *error.
std::optional<QByteArray> readRecordAt(const QString& path, store::RecordNumber n, QString* error)
{
    store::RowFile file(path);
    QByteArray bytes;
    if (file.open())
        bytes = file.readRecord(n);
    file.close();
    // Checked only after closing, so an error recorded by open, read or close alike ends in no
    // value instead of the bytes read.
    if (file.hasError()) {
        *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

QByteArrayView nameField(QByteArrayView record)
{
    return store::fieldBytes(record, store::Field::Namae);
}

ShownCard shownCard(QByteArrayView record, browse::ShownFrom from)
{
    // The age is worked out from the Seinen and Botunen texts as cardTexts formed them for this
    // card.
    ShownCard card{browse::cardTexts(record, from), {}};
    card.age = browse::ageText(card.texts[store::Field::Seinen], card.texts[store::Field::Botunen]);
    return card;
}

} // namespace

QString Problem::text() const
{
    QString message;
    // CardRefused and EmptyName return their message as it is; the file kinds name the file and
    // may take a reason, e.g. Unreadable of 「f」 with reason r gives 「f」を読み込めませんでした。 then (r) on a
    // line of its own.
    switch (kind) {
    case Kind::CardRefused:
        return card.message();
    case Kind::EmptyName:
        return QStringLiteral("名前が記入されていません。");
    case Kind::Unreadable:
        message = QStringLiteral("「%1」を読み込めませんでした。").arg(fileName);
        break;
    case Kind::Unsaveable:
        message = QStringLiteral("「%1」を保存できませんでした。").arg(fileName);
        break;
    case Kind::Changed:
        message = QStringLiteral("「%1」は、カードを表示した後にほかのプログラムで書き換えられています。"
                                 "何も書き込まずに、名前の一覧を読み込み直しました。")
                      .arg(fileName);
        break;
    case Kind::ListOutdated:
        message = QStringLiteral("「%1」は、名前の一覧を読み込んだ後にほかのプログラムで書き換えられています。"
                                 "名前の一覧を読み込み直しました。もう一度選んでください。")
                      .arg(fileName);
        break;
    case Kind::ResultOutdated:
        message = QStringLiteral("「%1」は、検索した後にほかのプログラムで書き換えられています。"
                                 "もう一度検索してください。")
                      .arg(fileName);
        break;
    case Kind::NotSynced:
        message = QStringLiteral("「%1」は書き換えましたが、ディスクに確実に書き込まれたかを確かめられませんでした。"
                                 "停電などがあると、この変更は失われるかもしれません。")
                      .arg(fileName);
        break;
    case Kind::ChangedWhileSaving:
        message = QStringLiteral(
                      "「%1」は書き換えましたが、ちょうどそのときにほかのプログラムもこのファイルに書き込みました。"
                      "そのプログラムの変更は失われたかもしれません。")
                      .arg(fileName);
        break;
    case Kind::DanglingLink:
        message = QStringLiteral("「%1」はリンク先のないリンクです。リンク先にファイルを作ることはしないので、"
                                 "何も書き込んでいません。")
                      .arg(fileName);
        break;
    case Kind::LinkOutsideFolder:
        message = QStringLiteral("「%1」はデータフォルダーの外にあるファイルへのリンクです。"
                                 "このプログラムはそのファイルには書き込みません。何も書き込んでいません。")
                      .arg(fileName);
        break;
    case Kind::OutOfMemory:
        message =
            QStringLiteral("メモリが足りないため、「%1」を扱えませんでした。何も書き込んでいません。").arg(fileName);
        break;
    }
    if (!reason.isEmpty())
        message += QStringLiteral("\n(%1)").arg(reason);
    return message;
}

// Until a row button is used, row file 0 is the current one.
CardFile::CardFile(const QDir& dataDir) : m_dataDir(dataDir), m_fname(store::rowFileName(0)) {}

QString CardFile::pathOf(const QString& fileName) const
{
    return store::rowFilePath(m_dataDir, fileName);
}

std::optional<Problem> CardFile::loadRow(int row)
{
    m_fname = store::rowFileName(row);
    return loadNames();
}

std::optional<Problem> CardFile::loadNames()
{
    // Everything tied to the old list goes first: on failure nothing stays chosen or editable, and
    // names written earlier no longer stand in for listed ones.
    m_chosen.reset();
    m_editable = false;
    m_renamed.clear();
    m_entries = {};
    m_listedFile = m_fname;
    m_n = 1;
    try {
        browse::NameListing listing = browse::readNameEntries(pathOf(m_fname));
        m_entries = std::move(listing.entries);
        // Entries read before the error are kept, and the list shows them along with the
        // Unreadable problem.
        if (!listing.error.isEmpty())
            return fileProblem(Problem::Kind::Unreadable, m_fname, listing.error);
    } catch (const std::bad_alloc&) {
        // Emptied again so that no half-filled list remains after running out of memory.
        m_entries = {};
        return fileProblem(Problem::Kind::OutOfMemory, m_fname);
    }
    return std::nullopt;
}

Showing CardFile::select(qsizetype entry)
{
    Showing showing;
    m_chosen.reset();
    m_editable = false;
    // An entry outside the list yields an empty Showing with no card and no problem.
    if (entry < 0 || entry >= m_entries.size())
        return showing;
    try {
        const store::RecordNumber n = m_entries.record(entry);
        QString error;
        const std::optional<QByteArray> record = readRecordAt(pathOf(m_listedFile), n, &error);
        if (!record) {
            showing.problems.append(fileProblem(Problem::Kind::Unreadable, m_listedFile, error));
            return showing;
        }
        // The record's name field must equal the name expected at it; another name means another
        // program rewrote the file since it was listed, and no card is returned.
        if (nameField(*record) != nameAt(entry)) {
            showing.problems.append(fileProblem(Problem::Kind::ListOutdated, m_listedFile));
            return showing;
        }
        // Only after both checks do m_n and m_chosen point at the record, so later writes rely on
        // bytes that were verified.
        m_n = n;
        m_chosen = Chosen{m_listedFile, n, *record};
        m_editable = true;
        showing.card = shownCard(*record, browse::ShownFrom::NameList);
    } catch (const std::bad_alloc&) {
        showing.problems.append(fileProblem(Problem::Kind::OutOfMemory, m_listedFile));
    }
    return showing;
}

QString CardFile::shownName() const
{
    // Empty while no card is shown; otherwise the record's name with spaces trimmed.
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
    // With nothing shown there are no expected bytes, so this is reported as Changed for the
    // current file.
    if (!hasShown()) // nothing shown, nothing to write over
        return fileProblem(Problem::Kind::Changed, m_fname);
    if (std::optional<Problem> refused = check(card))
        return refused;
    if (card.texts[store::Field::Namae].isEmpty()) // a name of spaces is a name
        return fileProblem(Problem::Kind::EmptyName, {});
    const std::optional<QByteArray> form = edit::cardForm(card, m_chosen->bytes);
    // The bytes the card was shown from go along as expected, so rewriteRowFile can tell whether
    // the record changed since.
    const store::RowEdit edit{store::RowEdit::Kind::Replace, m_chosen->n, *form, m_chosen->bytes};
    std::optional<Problem> problem = rewrite(m_chosen->fileName, edit);
    // A problem that saved() counts as written does not stop the bookkeeping below; it is returned
    // after it.
    if (problem && !problem->saved())
        return problem;
    // Written: the record now holds the card, under whatever name it has.
    m_chosen->bytes = *form;
    // Later checks of this record compare against the name just written, not the one listed.
    m_renamed.insert(m_chosen->n, nameField(*form).toByteArray());
    return problem;
}

std::optional<Problem> CardFile::insertAfter(std::optional<qsizetype> entry, const edit::Card& card)
{
    edit::Card fresh = card;
    fresh.unchanged.reset(); // a new record has no bytes of its own yet
    if (std::optional<Problem> refused = check(fresh))
        return refused;
    // With no entry, 0 is passed as the record to insert after and the expected bytes are empty.
    const store::RecordNumber after = entry ? m_entries.record(*entry) : 0;
    // The record to insert after must still be the one chosen: all of it
    // where its card was shown, its name at least otherwise.
    const QByteArray expected = !entry ? QByteArray() : isChosen(*entry) ? m_chosen->bytes : nameAt(*entry);
    return rewrite(m_listedFile, {store::RowEdit::Kind::InsertAfter, after, *edit::cardForm(fresh, {}), expected});
}

std::optional<Problem> CardFile::remove(qsizetype entry)
{
    if (!hasShown() || !isChosen(entry)) // the card shows another record, or none
        return fileProblem(Problem::Kind::Changed, m_listedFile);
    return rewrite(m_listedFile, {store::RowEdit::Kind::Remove, m_chosen->n, {}, m_chosen->bytes});
}

// Whether the record chosen in the list is that of entry.
bool CardFile::isChosen(qsizetype entry) const
{
    // False when the chosen record came from another file, when entry is outside the list, or when
    // its record number differs.
    return m_chosen && m_chosen->fileName == m_listedFile && entry >= 0 && entry < m_entries.size() &&
           m_chosen->n == m_entries.record(entry);
}

// The name the file should hold at the record of an entry: the listed one,
// unless this program has written another over it since.
QByteArray CardFile::nameAt(qsizetype entry) const
{
    const store::RecordNumber n = m_entries.record(entry);
    // Example: record 5 listed as A and overwritten with the name B gives m_renamed {5: B}, so
    // nameAt returns B until loadNames clears the map.
    return m_renamed.value(n, m_entries.nameBytes(entry).toByteArray());
}

std::optional<Problem> CardFile::rewrite(const QString& fileName, const store::RowEdit& edit)
{
    store::RewriteResult result;
    // Running out of memory becomes a status like the others, so every failure goes through the
    // switch below.
    try {
        result = store::rewriteRowFile(pathOf(fileName), edit);
    } catch (const std::bad_alloc&) {
        result = {store::RewriteStatus::OutOfMemory, {}};
    }
    // Each status maps to one Problem kind; only read, write and sync failures carry a reason.
    switch (result.status) {
    case store::RewriteStatus::Done:
        return std::nullopt;
    case store::RewriteStatus::ReadFailed:
        return fileProblem(Problem::Kind::Unreadable, fileName, result.reason);
    case store::RewriteStatus::WriteFailed:
        return fileProblem(Problem::Kind::Unsaveable, fileName, result.reason);
    case store::RewriteStatus::Changed:
        return fileProblem(Problem::Kind::Changed, fileName);
    case store::RewriteStatus::OutOfMemory:
        return fileProblem(Problem::Kind::OutOfMemory, fileName);
    case store::RewriteStatus::NotSynced:
        return fileProblem(Problem::Kind::NotSynced, fileName, result.reason);
    case store::RewriteStatus::ChangedWhileSaving:
        return fileProblem(Problem::Kind::ChangedWhileSaving, fileName);
    case store::RewriteStatus::DanglingLink:
        return fileProblem(Problem::Kind::DanglingLink, fileName);
    case store::RewriteStatus::LinkOutsideFolder:
        return fileProblem(Problem::Kind::LinkOutsideFolder, fileName);
    }
    // Every RewriteStatus returns above.
    Q_UNREACHABLE();
}

SearchResult CardFile::search(const QString& text)
{
    // Earlier results and the chosen card are dropped first, so nothing stale survives a failed
    // search.
    m_found = {};
    m_hits.clear();
    m_chosen.reset();
    m_editable = false;
    try {
        search::SearchOutcome outcome;
        if (m_searchMode == search::SearchMode::Reading) {
            outcome = search::readingSearch(m_dataDir, text);
            // The row file the reading selects becomes the current one, so a later loadNames lists
            // it.
            if (outcome.rowFile >= 0)
                m_fname = store::rowFileName(outcome.rowFile);
        } else {
            outcome = search::fieldSearch(m_dataDir, m_searchMode, text);
        }
        m_found = outcome.names;
        m_hits = std::move(outcome.hits);
        return {outcome.names, outcome.warning, outcome.notice};
    } catch (const std::bad_alloc&) {
        m_found = {};
        m_hits.clear();
        // On running out of memory the result has no names, only this warning.
        return {{}, QStringLiteral("メモリが足りないため、検索できませんでした。"), {}};
    }
}

Showing CardFile::openResult(qsizetype result)
{
    Showing showing;
    m_chosen.reset();
    m_editable = false;
    if (result < 0 || result >= m_found.size())
        return showing;
    const search::Hit hit = m_hits.at(result);
    const QString fileName = store::rowFileName(hit.rowFile);
    try {
        QString error;
        const std::optional<QByteArray> record = readRecordAt(pathOf(fileName), hit.record, &error);
        if (!record) {
            showing.problems.append(fileProblem(Problem::Kind::Unreadable, fileName, error));
            return showing;
        }
        // The trimmed name in the record must equal the one listed among the results; otherwise
        // the file changed after the search.
        if (search::trimmedName(*record) != m_found.name(result)) {
            showing.problems.append(fileProblem(Problem::Kind::ResultOutdated, fileName));
            return showing;
        }
        // m_fname and m_n follow the opened record, but m_chosen stays empty, so isChosen is false
        // for every entry after a result is opened.
        m_fname = fileName;
        m_n = hit.record;
        showing.card = shownCard(*record, browse::ShownFrom::SearchResult);
    } catch (const std::bad_alloc&) {
        showing.problems.append(fileProblem(Problem::Kind::OutOfMemory, fileName));
    }
    return showing;
}

} // namespace window
