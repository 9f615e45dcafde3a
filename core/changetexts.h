#pragma once

#include "store/history.h"

#include <QList>
#include <QString>

namespace core {

// Text from the disk (a name, a file's name) as the terminal is given it:
// control characters and bytes CP932 does not read written \xHH.
QString terminalText(const QString& text);

// The word for what a change did: "登録", "上書", "読み込み" ...
QString changeWord(const store::Change& change);

// Whom a change concerns, and for a record replaced which fields changed and how.
QString changeSubject(const store::RecordDifference& d);

// What taking a change back does: "王莽を戻しました" for a 削除.
QString takenBack(const store::Change& change);

// A line of the history, ending in a line break: its number, when, where,
// what and whom.
QString historyLine(const store::Change& change, const QList<store::Change>& changes);

} // namespace core
