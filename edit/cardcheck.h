#pragma once

#include "store/personrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <bitset>
#include <optional>

namespace edit {

using FieldSet = std::bitset<store::kFieldCount>;

// What the card holds when 上書 or 登録 writes it: the 22 texts as the boxes
// hold them, and the fields whose text the user left as it was shown. Those
// are written back with exactly the bytes they were read from; only edited
// fields are encoded afresh.
struct Card
{
    store::PersonRecord texts;
    FieldSet unchanged;
};

// Why a card cannot be written: a text longer than its limit, or a character
// CP932 cannot hold.
struct CardProblem
{
    store::Field field;
    char32_t unencodable = 0; // 0: the text is too long
};

// The name messages give a field (full-width digits in the six numbered ones).
QString fieldLabel(store::Field field);

// The checks that guard every write of a card, in their fixed order; the
// first field that fails is the one reported. Texts count as the boxes hold
// them, spaces and 備考's CR LF included. Unchanged fields pass: their bytes
// are the ones the record already holds.
std::optional<CardProblem> checkCard(const Card& card);

// The 638 bytes of the card: unchanged fields as they stand in original (the
// record shown), the others in the record form. None for a card that does
// not pass checkCard.
std::optional<QByteArray> cardForm(const Card& card, QByteArrayView original);

} // namespace edit
