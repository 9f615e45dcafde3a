#include "core/changetexts.h"

#include "store/personrecord.h"
#include "store/rowfiles.h"
#include "text/cp932.h"
#include "text/trim.h"

namespace core {

// Text from the disk (a name, a file's name) as the terminal is given it. A
// control character (C0, DEL, C1) there would ring the bell, clear the screen
// or retitle the window, so it is written \xHH, as export writes it, and so
// is a byte CP932 does not read; the text is returned as it is when it has
// neither. A backslash stays one: names written with ¥ read back as one.
QString terminalText(const QString& text)
{
    QString shown;
    qsizetype done = 0; // text[0, done) is in shown
    for (qsizetype i = 0, length = 1; i < text.size(); i += length) {
        char32_t code = text[i].unicode();
        length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        if (!control && !text::isEscape(code))
            continue;
        const uint byte = control ? uint(code) : uint(code - text::kEscapeBase);
        shown += QStringView(text).sliced(done, i - done);
        shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        done = i + length;
    }
    if (done == 0)
        return text;
    shown += QStringView(text).sliced(done);
    return shown;
}

namespace {

QString nameOf(QByteArrayView record)
{
    const store::FieldInfo& namae = store::fieldInfo(store::Field::Namae);
    const QString name = record.size() < namae.width ? QString() : text::decodeTrimmed(record.first(namae.width));
    return name.isEmpty() ? QStringLiteral("（名前なし）") : terminalText(name);
}

} // namespace

QString changeWord(const store::Change& change)
{
    using Shape = store::RecordDifference::Shape;
    switch (change.version.kind) {
    case store::ChangeKind::Insert:
        return QStringLiteral("登録");
    case store::ChangeKind::Remove:
        return QStringLiteral("削除");
    case store::ChangeKind::Replace:
        return QStringLiteral("上書");
    case store::ChangeKind::Import:
        return QStringLiteral("読み込み");
    case store::ChangeKind::Undo:
        return QStringLiteral("取り消し");
    case store::ChangeKind::Sort:
        return QStringLiteral("並べ替え");
    case store::ChangeKind::Other:
        break;
    }
    switch (change.difference.shape) {
    case Shape::Inserted:
        return QStringLiteral("登録");
    case Shape::Removed:
        return QStringLiteral("削除");
    case Shape::Replaced:
        return QStringLiteral("上書");
    case Shape::None:
    case Shape::Many:
        break;
    }
    return QStringLiteral("変更");
}

namespace {

// A field's text in a record, trimmed, escaped for the terminal and cut
// short where long: "呉の将…".
QString shortFieldText(QByteArrayView record, store::Field field)
{
    constexpr qsizetype kMost = 12;
    const store::FieldInfo& info = store::fieldInfo(field);
    // 著作's own text is its first 60 bytes; the line break and spaces after them are the record's.
    const qsizetype width = field == store::Field::Saku ? 60 : info.width;
    if (record.size() < info.offset + width)
        return QStringLiteral("（なし）");
    const QString text = text::decodeTrimmed(record.sliced(info.offset, width));
    if (text.isEmpty())
        return QStringLiteral("（空）");
    return terminalText(text.size() > kMost ? text.first(kMost) + u'…' : text);
}

// The fields a record replaced changed, old → new: "備考: 呉の将 → 呉の将軍、没年: 219 → 220".
QString changedValues(const store::RecordDifference& d)
{
    QStringList fields;
    for (const store::Field f : store::changedFields(d.before, d.after)) {
        fields.append(QStringLiteral("%1: %2 → %3")
                          .arg(QString::fromUtf16(store::fieldInfo(f).name), shortFieldText(d.before, f),
                               shortFieldText(d.after, f)));
    }
    return fields.join(QStringLiteral("、"));
}

} // namespace

// Whom a change concerns, and for a record replaced which fields changed and how.
QString changeSubject(const store::RecordDifference& d)
{
    using Shape = store::RecordDifference::Shape;
    switch (d.shape) {
    case Shape::Inserted:
        return nameOf(d.after);
    case Shape::Removed:
        return nameOf(d.before);
    case Shape::Replaced: {
        const QString before = nameOf(d.before);
        const QString after = nameOf(d.after);
        const QString who = before == after ? after : QStringLiteral("%1 → %2").arg(before, after);
        return QStringLiteral("%1（%2）").arg(who, changedValues(d));
    }
    case Shape::Many:
        return QStringLiteral("（記録 %1 件が %2 件に）").arg(d.earlierRecords).arg(d.laterRecords);
    case Shape::None:
        break;
    }
    return {};
}

namespace {

// What an undo did, from the change it made: "王莽を戻しました".
QString undoDeed(const store::Change& undo)
{
    using Shape = store::RecordDifference::Shape;
    const store::RecordDifference& d = undo.difference;
    const QString fileName = store::rowFileName(undo.version.rowFile);
    switch (d.shape) {
    case Shape::Inserted:
        return QStringLiteral("%1を戻しました").arg(nameOf(d.after));
    case Shape::Removed:
        return QStringLiteral("%1を消しました").arg(nameOf(d.before));
    case Shape::Replaced:
        return QStringLiteral("%1を上書の前に戻しました（%2）").arg(nameOf(d.after), changedValues(d));
    case Shape::Many:
        return QStringLiteral("%1 を元に戻しました（記録 %2 件が %3 件に）")
            .arg(fileName)
            .arg(d.earlierRecords)
            .arg(d.laterRecords);
    case Shape::None:
        break;
    }
    return {};
}

} // namespace

// What taking a change back does: "王莽を戻しました" for a 削除.
QString takenBack(const store::Change& change)
{
    using Shape = store::RecordDifference::Shape;
    const store::RecordDifference& d = change.difference;
    switch (d.shape) {
    case Shape::Inserted:
        return QStringLiteral("%1を消しました").arg(nameOf(d.after));
    case Shape::Removed:
        return QStringLiteral("%1を戻しました").arg(nameOf(d.before));
    case Shape::Replaced:
        return QStringLiteral("%1を上書の前に戻しました").arg(nameOf(d.before));
    case Shape::Many:
        return QStringLiteral("%1 を元に戻しました").arg(store::rowFileName(change.version.rowFile));
    case Shape::None:
        break;
    }
    return {};
}

// A line of the history: its number, when, where, what and whom. An undo
// says which change it took back and what it did; a change an undo took
// back says so.
QString historyLine(const store::Change& change, const QList<store::Change>& changes)
{
    QString what = change.version.kind == store::ChangeKind::Undo ? undoDeed(change) : changeSubject(change.difference);
    if (change.version.kind == store::ChangeKind::Sort)
        what = QStringLiteral("（記録 %1 件の並びが変わりました）").arg(change.difference.earlierRecords);
    if (change.version.kind == store::ChangeKind::Undo && change.version.undoes > 0)
        what = QStringLiteral("変更 %1: %2").arg(change.version.undoes).arg(what);
    if (const qint64 by = store::undoneBy(changes, change.version.sequence))
        what += QStringLiteral("（変更 %1 で取り消し済み）").arg(by);
    return QStringLiteral("%1  %2  %3  %4  %5\n")
        .arg(change.version.sequence)
        .arg(change.version.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             store::rowFileName(change.version.rowFile), changeWord(change), what);
}

} // namespace core
