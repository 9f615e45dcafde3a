#include "browse/namemodel.h"

#include "store/personrecord.h"
#include "text/cp932.h"

namespace window {
namespace {

constexpr qsizetype kSlot = store::fieldInfo(store::Field::Namae).width;

} // namespace

// A zero byte is never half of a character, so a name is cut at its first NUL
// before decoding; short fields are filled up with zero bytes.
void NameModel::Builder::add(QByteArrayView nameField)
{
    if (nameField.isEmpty() || nameField.front() == '\0')
        return;
    const QByteArrayView name = nameField.first(std::min(nameField.size(), kSlot));
    m_slots.append(name);
    m_slots.append(kSlot - name.size(), '\0');
}

void NameModel::setNames(Builder&& names)
{
    beginResetModel();
    m_slots = std::move(names.m_slots);
    endResetModel();
}

int NameModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_slots.size() / kSlot);
}

QVariant NameModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return name(index.row());
}

QString NameModel::name(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QByteArrayView slot = QByteArrayView(m_slots).sliced(row * kSlot, kSlot);
    const qsizetype nul = slot.indexOf('\0');
    return text::decodeCp932(nul < 0 ? slot : slot.first(nul));
}

} // namespace window
