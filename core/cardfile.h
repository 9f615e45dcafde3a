#pragma once

#include "browse/cardtexts.h"
#include "browse/nameentries.h"
#include "core/problem.h"
#include "edit/cardcheck.h"
#include "search/rowsearch.h"
#include "search/searchmodes.h"
#include "store/history.h"
#include "store/personrecord.h"
#include "store/rowedit.h"
#include "store/rowfile.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace core {

// A record to show on the card: its 22 texts as the card shows them, and the
// age worked out from its years.
struct ShownCard
{
    store::PersonRecord texts;
    QString age;
};

// The outcome of a verb that shows a card: the card, when a record was found,
// and what went wrong on the way (a search result may meet several files).
struct Showing
{
    std::optional<ShownCard> card;
    QList<Problem> problems;
};

// What a search found and what it has to tell: row files left out, then
// nothing found or a reading that selects no row file.
struct SearchResult
{
    search::ResultNames names;
    QList<Problem> problems;
};

// The card file: the data folder, the current row file and which list entry
// stands for which record, the record shown and what a search found, what is
// on the card and so what may be done with it; and the program's verbs on
// them. No widgets: the window calls these, shows what they return, and sets
// its editing buttons from onCard() whenever editingChanged() says so.
//
// Nothing is written to a record the user was not shown. An entry of either
// list carries the record it was read from and opens that very record, as
// long as it still holds the entry's name; two persons of one name are two
// cards. 上書 and 削除 act on the record select() showed, and 登録 inserts
// after it, only while the file still holds all 638 bytes that were shown.
class CardFile : public QObject
{
    Q_OBJECT

public:
    // What is on the card, which decides what may be done with it.
    enum class OnCard {
        Nothing, // nothing to edit: a row just listed, a search and its results, a card written or deleted
        Chosen,  // the record chosen in the name list, as the file holds it: to overwrite, delete or begin anew
        NewCard, // a new card being typed, to be inserted after the chosen record
        Blank,   // nothing of the file, but a new card may be begun (an empty row file, a choice let go)
    };

    // Every save keeps the row file it replaces in the folder's history,
    // within historyLimits.
    explicit CardFile(const QDir& dataDir, const store::HistoryLimits& historyLimits = {}, QObject* parent = nullptr);

    OnCard onCard() const { return m_onCard; }
    // A folder nobody may write: nothing on the card is to be edited,
    // whatever it is, so that no editing starts work that could only be refused.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly();

    const QDir& dataDir() const { return m_dataDir; }

    // Window state: the current row file, the current record (also the
    // counter of a list being filled) and the search mode.
    const QString& fname() const { return m_fname; }
    store::RecordNumber n() const { return m_n; }
    search::SearchMode searchMode() const { return m_searchMode; }
    void setSearchMode(search::SearchMode mode) { m_searchMode = mode; }

    // The name list.
    const browse::NameEntries& entries() const { return m_entries; }

    // Start-up and the row buttons: makes row file `row` (0 to 9) current and
    // lists its names. n is 1 afterwards. Nothing is on the card, or a blank
    // one where the row file holds no one, to begin its first card on.
    std::optional<Problem> loadRow(int row);
    // Lists the names of the current row file again. No one is chosen then:
    // a chosen card is left blank, a new card stays one.
    std::optional<Problem> loadNames();

    // A name chosen in the list: the record the entry was read from. It
    // becomes the record that 上書 and 削除 act on, and n its number. No card,
    // and ListOutdated, when that record no longer holds the entry's name
    // (the file changed since it was listed); the card is blank then.
    Showing select(qsizetype entry);
    // 新規: a new card is typed. The card no longer shows the chosen record,
    // so 上書 and 削除 have nothing to act on; 登録 still inserts after it.
    void beginNewCard() { setOnCard(OnCard::NewCard); }
    bool hasShown() const { return m_onCard == OnCard::Chosen; }
    // The name the shown record holds now, trimmed, for the 削除 question.
    QString shownName() const;

    // The checks that guard every write of a card (the first failing field).
    std::optional<Problem> check(const edit::Card& card) const;
    // 上書: writes the card over the record shown, in place of the bytes shown.
    std::optional<Problem> overwrite(const edit::Card& card);
    // 登録: the card becomes a new record right after the record of `entry`,
    // or first in the file with no entry. A card without a name is refused,
    // as 上書 refuses it (a name of spaces is a name). Once written, nothing
    // is left to edit.
    std::optional<Problem> insertAfter(std::optional<qsizetype> entry, const edit::Card& card);
    // 削除: the record of `entry`, which must be the record shown, goes.
    // Once it has gone, nothing is left to edit.
    std::optional<Problem> remove(qsizetype entry);

    // The search button, in the current mode; the reading search makes the
    // row file it read current. Nothing is on the card to edit from then on.
    SearchResult search(const QString& text);
    // A result chosen: the record it was found in, for reading only. Its row
    // file becomes current. No card, and ResultOutdated, when that record no
    // longer holds the name found.
    Showing openResult(qsizetype result);

signals:
    // onCard() or isReadOnly() changed.
    void editingChanged();

private:
    // The record chosen in the name list, as read when it was shown (or as
    // this program wrote it since).
    struct Chosen
    {
        QString fileName;
        store::RecordNumber n;
        QByteArray bytes;
    };

    void setOnCard(OnCard onCard);
    Showing readEntry(qsizetype entry);
    Showing readCard(const QString& fileName, store::RecordNumber n,
                     const std::function<bool(const QByteArray&)>& holdsName, Problem::Kind outdated,
                     browse::ShownFrom from, std::optional<QByteArray>* record);
    QString pathOf(const QString& fileName) const;
    std::optional<Problem> rewrite(const QString& fileName, const store::RowEdit& edit);
    QByteArray nameAt(qsizetype entry) const;
    bool isChosen(qsizetype entry) const;

    QDir m_dataDir;
    store::HistoryLimits m_historyLimits;
    QString m_fname;
    store::RecordNumber m_n = 1;
    search::SearchMode m_searchMode = search::SearchMode::Reading;

    browse::NameEntries m_entries;
    QString m_listedFile; // the row file the entries come from
    // Names this program wrote over records since the list was filled: the
    // list still shows the old name, the file holds this one.
    QHash<store::RecordNumber, QByteArray> m_renamed;

    std::optional<Chosen> m_chosen;
    OnCard m_onCard = OnCard::Nothing; // Chosen only while m_chosen is set
    bool m_readOnly = false;

    search::ResultNames m_found;
    QList<search::Hit> m_hits; // for each result, where it was found
};

} // namespace core
