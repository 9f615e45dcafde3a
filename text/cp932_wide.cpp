#include "text/cp932_wide.h"

#ifdef VELUNKA_WIDE_SCAN

#include <QtAlgorithms>

#include <array>
#include <immintrin.h>

namespace text {
namespace {

// What the wide look needs to know of each byte, from the decode tables.
// Lead bytes fall into classes by the bytes that may follow them: the
// commonest classes are checked 64 bytes at a time, the rest a character at
// a time.
class WideTables
{
public:
    static constexpr int kClasses = 4;             // bits 0-3: the lead byte's class
    static constexpr unsigned char kLookUp = 0x10; // a lead byte of no class: looked up alone
    static constexpr unsigned char kAlone = 0x40;  // a byte 0x80 or above that reads alone

    explicit WideTables(const unsigned char* steps) : m_steps(steps)
    {
        // The classes: the trail bytes of 0x89 (all the kanji rows), 0x81,
        // 0x82 and 0x83 (kana and signs).
        const unsigned char representatives[kClasses] = {0x89, 0x81, 0x82, 0x83};
        for (int b = 0x80; b < 0x100; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            unsigned char kind = 0;
            if (!isLeadByte(byte)) {
                kind = step(byte, 0) != 0 ? kAlone : 0;
            } else {
                kind = kLookUp;
                for (int k = 0; k < kClasses; ++k) {
                    if (sameTrails(byte, representatives[k])) {
                        kind = static_cast<unsigned char>(1 << k);
                        break;
                    }
                }
            }
            m_leadKinds[size_t(b - 0x80)] = kind;
        }
        for (int t = 0; t < 0x100; ++t) {
            for (int k = 0; k < kClasses; ++k) {
                if (step(representatives[k], static_cast<unsigned char>(t)) != 0)
                    m_trailFits[size_t(t)] |= static_cast<unsigned char>(1 << k);
            }
        }
    }

    const unsigned char* leadKinds() const { return m_leadKinds.data(); } // for bytes 0x80-0xFF
    const unsigned char* trailFits() const { return m_trailFits.data(); } // for every byte

private:
    unsigned char step(unsigned char b, unsigned char next) const { return m_steps[size_t(b) << 8 | size_t(next)]; }

    bool sameTrails(unsigned char a, unsigned char b) const
    {
        for (int t = 0; t < 0x100; ++t) {
            const auto trail = static_cast<unsigned char>(t);
            if ((step(a, trail) != 0) != (step(b, trail) != 0))
                return false;
        }
        return true;
    }

    const unsigned char* m_steps;
    alignas(64) std::array<unsigned char, 0x80> m_leadKinds{};
    alignas(64) std::array<unsigned char, 0x100> m_trailFits{};
};

} // namespace

bool wideCp932ScanUsable()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

// The same look as the portable one, 64 bytes to an instruction: which bytes
// lead, which trail, which read alone and which pairs read are all found
// for the 64 at once, by table lookups in registers.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) qsizetype
firstUnreadCp932ByteWide(QByteArrayView bytes, const quint64* pieceEnds, qsizetype from)
{
    const unsigned char* steps = cp932CharacterSteps();
    static const WideTables tables(steps);
    constexpr quint64 kOddBits = 0xAAAAAAAAAAAAAAAA;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    const unsigned char* kinds = tables.leadKinds();
    const unsigned char* fits = tables.trailFits();
    const __m512i kinds0 = _mm512_load_si512(kinds);
    const __m512i kinds1 = _mm512_load_si512(kinds + 64);
    const __m512i fits1 = _mm512_load_si512(fits + 64);
    const __m512i fits2 = _mm512_load_si512(fits + 128);
    const __m512i fits3 = _mm512_load_si512(fits + 192);
    const __m512i leadLikeBits = _mm512_set1_epi8(char(0x1F));
    const __m512i lookUpBit = _mm512_set1_epi8(char(WideTables::kLookUp));
    const __m512i aloneBit = _mm512_set1_epi8(char(WideTables::kAlone));
    const __m512i trailLow = _mm512_set1_epi8(0x40);
    quint64 carried = 0; // 1: the first of these 64 is the trail byte of the lead before them
    for (qsizetype base = from / 64 * 64; base < size; base += 64) {
        // Bytes past the end read as 0, which reads and follows no lead.
        const qsizetype left = size - base;
        const __mmask64 here = left >= 64 ? ~__mmask64(0) : (__mmask64(1) << left) - 1;
        const __mmask64 next = left >= 65 ? ~__mmask64(0) : (__mmask64(1) << (left - 1)) - 1;
        const __m512i v = _mm512_maskz_loadu_epi8(here, data + base);
        quint64 high = _mm512_movepi8_mask(v);
        if (base < from)
            high &= ~quint64(0) << (from - base);
        if (high == 0) {
            carried = 0;
            continue;
        }
        const __m512i kind = _mm512_permutex2var_epi8(kinds0, v, kinds1);
        const quint64 leadLike = _mm512_mask_test_epi8_mask(high, kind, leadLikeBits);
        const quint64 starts = leadLike & ~carried;
        const quint64 evenFromRunStart = (((starts << 1) | kOddBits) - starts) ^ kOddBits;
        const quint64 leads = evenFromRunStart & starts;
        const quint64 trails = (leads << 1) | carried;
        carried = leads >> 63;
        quint64 unread = pieceEnds ? leads & pieceEnds[base / 64] : 0;
        unread |= high & ~leads & ~trails & ~quint64(_mm512_test_epi8_mask(kind, aloneBit));
        // The byte after each: which classes of lead byte it may follow.
        const __m512i after = _mm512_maskz_loadu_epi8(next, data + base + 1);
        const __mmask64 afterHigh = _mm512_movepi8_mask(after);
        const __mmask64 afterLow = _mm512_cmpge_epu8_mask(after, trailLow) & ~afterHigh;
        const __m512i fit = _mm512_mask_blend_epi8(afterHigh, _mm512_maskz_permutexvar_epi8(afterLow, after, fits1),
                                                   _mm512_permutex2var_epi8(fits2, after, fits3));
        const quint64 lookUp = leads & _mm512_test_epi8_mask(kind, lookUpBit);
        unread |= leads & ~lookUp & ~quint64(_mm512_test_epi8_mask(kind, fit));
        for (quint64 each = lookUp; each != 0; each &= each - 1) {
            const int bit = qCountTrailingZeroBits(each);
            const qsizetype at = base + bit;
            const size_t trail = at + 1 < size ? data[at + 1] : 0;
            unread |= quint64(steps[size_t(data[at]) << 8 | trail] == 0) << bit;
        }
        if (unread != 0)
            return base + qCountTrailingZeroBits(unread);
    }
    return -1;
}

} // namespace text

#endif
