#include "window/namemodel.h"

#include "core/problem.h"
#include "text/cp932.h"

#include <algorithm>

namespace window {
namespace {

// The names of the control characters, as the Control Pictures of Unicode
// abbreviate them. The window's fonts (IPA, DejaVu) have no glyphs for those
// pictures (U+2400-U+2421): they would be empty boxes, each like the other.
constexpr const char* kControlNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS", "GS", "RS", "US",
};

bool isControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

QString controlText(char32_t c)
{
    return QStringLiteral("〔%1〕").arg(QLatin1StringView(c == 0x7F ? "DEL" : kControlNames[c]));
}

// A name as a list shows it (spoken: as a screen reader reads it). A control
// character by its name, where the font would draw nothing or break the line:
// CR LF over the next row, a TAB pushing the name out of the row. The names
// take the room of the spaces that fill the field after such a name, which
// are left out. A byte that is no character draws as the box the card shows
// for it too, and is read out in words, with its value, where a reader would
// read a private-use character that means nothing: the words of the messages.
QString listText(const QString& text, bool spoken)
{
    if (!spoken && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    bool named = false;
    for (const char32_t c : text.toUcs4()) {
        if (isControl(c)) {
            out += controlText(c);
            named = true;
        } else if (spoken && text::isEscape(c)) {
            out += QStringLiteral("〔%1〕").arg(core::unreadableByteText(c));
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    if (named) {
        qsizetype end = out.size();
        while (end > 0 && out.at(end - 1) == u' ')
            --end;
        out.truncate(end);
    }
    return out;
}

} // namespace

QModelIndex NameModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || row >= count() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

int NameModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(count());
}

QVariant NameModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return listText(text(index.row()), false);
    case Qt::AccessibleTextRole:
        return listText(text(index.row()), true);
    case Qt::EditRole: // as the file holds it
        return text(index.row());
    default:
        return {};
    }
}

void NameModel::setNames(const browse::NameEntries& entries)
{
    beginResetModel();
    m_names = entries;
    endResetModel();
}

void NameModel::setNames(const search::ResultNames& found)
{
    beginResetModel();
    m_names = found;
    endResetModel();
}

qsizetype NameModel::count() const
{
    return std::visit([](const auto& names) { return names.size(); }, m_names);
}

QString NameModel::text(qsizetype row) const
{
    return std::visit([row](const auto& names) { return names.name(row); }, m_names);
}

} // namespace window
