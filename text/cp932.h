#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Conversion between CP932 (Shift-JIS as Windows writes it) and QString.
//
// Decoding never loses a byte: a byte that does not start a CP932 character
// (0x80, 0xA0, 0xFD-0xFF, a lead byte with nothing after it, or half of an
// unassigned two-byte code) becomes an escape code point in plane 15,
// U+F0000 + byte, which the encoder writes back as that same byte. CP932's
// own user-defined area decodes to U+E000-U+E757 and does not collide.
//
// So an unedited field written back reproduces the bytes it was read from,
// with one exception: the NEC/IBM duplicate codes (398 of them, e.g. 87 90)
// decode to a character whose preferred code is another one (U+2252 -> 81 E0),
// and are written back in that preferred form, except right after an escaped
// lead byte, where a code is chosen that does not join it. An escaped lead
// byte that the next character would join whatever its code (text typed right
// after a stray byte) is a character the text cannot be saved with. Escapes
// one after another are bytes written as they are, unless the two would read
// back as one character: decoding never gives such a pair, so it was typed,
// and the first of them cannot be saved.
namespace text {

constexpr char32_t kEscapeBase = 0xF0000;

constexpr bool isEscape(char32_t c)
{
    return c >= kEscapeBase && c <= kEscapeBase + 0xFF;
}

QString decodeCp932(QByteArrayView bytes);

// The same into a buffer of 2 * bytes.size() UTF-16 units (an escape takes
// two); returns the number written.
qsizetype decodeCp932(QByteArrayView bytes, char16_t* out);

struct Cp932Encoding
{
    QByteArray bytes;
    // The first character CP932 cannot hold, or 0 when the whole text encoded.
    // Half of a surrogate pair standing alone is such a character.
    char32_t unencodable = 0;

    bool ok() const { return unencodable == 0; }
};

// Safe on any thread, on several at once: each thread converts with a
// converter of its own.
Cp932Encoding encodeCp932(QStringView text);

// What text reads back as once saved: each character CP932 can hold becomes
// what its code decodes to (U+301C 〜, which input methods type, becomes
// U+FF5E ～; ¥ becomes \), each one it cannot hold stays as it is. Searches
// compare typed text in this form with the decoded fields.
QString asStored(QStringView text);

// The one CP932 code that decodes to c, when there is exactly one. None for
// a character with several codes (the NEC/IBM duplicates: 87 90 and 81 E0
// both decode to U+2252), a character CP932 lacks, NUL, and half of a
// surrogate pair (which escapes are). So bytes that decode to a text holding
// c next to other such characters hold their codes next to each other.
std::optional<QByteArray> singleCp932Code(QChar c);

// The bytes after those at the start that decode to spaces (U+0020 and
// U+3000): the start of a field trimmed without decoding it. Empty exactly
// when the whole field decodes to spaces or to nothing.
QByteArrayView cp932AfterLeadingSpaces(QByteArrayView bytes);

// The first byte from which the bytes no longer read as CP932, where
// decoding them would give an escape: a byte that begins no character, half
// of an unassigned code, or a lead byte with nothing after it. -1 when every
// character reads.
qsizetype firstUnreadCp932Byte(QByteArrayView bytes);

// The same for bytes that are decoded piece by piece, like the fields of
// records one after another: a lead byte that ends a piece does not join the
// byte after it. pieceEnds has a bit for each byte, (pieceEnds[i / 64] >> i %
// 64) & 1, set where a piece ends; the end of bytes ends one in any case. The
// look begins at from, which begins a piece.
qsizetype firstUnreadCp932Byte(QByteArrayView bytes, const quint64* pieceEnds, qsizetype from = 0);

// The number of bytes the text takes in CP932 (its ANSI byte length): a
// full-width character 2, ASCII or half-width kana 1, CR LF 2, an escape 1.
// Returns -1 when the text holds a character CP932 cannot hold; that
// character is then stored in *unencodable when given.
qsizetype ansiByteLength(QStringView text, char32_t* unencodable = nullptr);

} // namespace text
