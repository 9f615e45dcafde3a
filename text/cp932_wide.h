#pragma once

#include <QByteArrayView>

// The look for the first byte that does not read as CP932
// (firstUnreadCp932Byte) 64 bytes to an instruction, for processors with
// AVX-512 VBMI, and what it shares with the portable look in cp932.cpp. The
// one dispatch in cp932.cpp chooses between the two.

#if defined(__x86_64__) && defined(__GNUC__)
#define VELUNKA_WIDE_SCAN 1
#endif

namespace text {

constexpr bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// For a byte b and the one after it (0 at the end), at b << 8 | next: how
// many bytes the character there takes, or 0 where b begins none that reads.
// Taken from the decode tables.
const unsigned char* cp932CharacterSteps();

#ifdef VELUNKA_WIDE_SCAN
// Whether this processor has the instructions.
bool wideCp932ScanUsable();

// firstUnreadCp932Byte(bytes, pieceEnds, from); pieceEnds null: the end of
// bytes is the only end of a piece.
qsizetype firstUnreadCp932ByteWide(QByteArrayView bytes, const quint64* pieceEnds, qsizetype from);
#endif

} // namespace text
