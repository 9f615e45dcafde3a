#include "text/cp932.h"
#include "text/cp932_wide.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <iconv.h>
#include <vector>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the iconv calls below use UTF-16LE as QString's layout");

namespace text {
namespace {

class Iconv
{
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; returns the number of input bytes consumed before
    // the first error (in.size() on success) and the errno of that error.
    struct Result
    {
        size_t consumed;
        int error;
    };
    Result convert(const char* in, size_t inSize, char* out, size_t outSize, size_t* written)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        size_t inLeft = inSize;
        size_t outLeft = outSize;
        const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        *written = outSize - outLeft;
        return {inSize - inLeft, rc == static_cast<size_t>(-1) ? errno : 0};
    }

private:
    iconv_t m_cd;
};

// The decoding of every one- and two-byte CP932 code, taken from glibc's
// converter when the program was built, so that decoding a field costs no
// converter call per character. 0 marks a code that does not decode (the NUL
// byte is handled before the lookup).
#include "text/cp932table.inc"

char16_t decodeSingle(unsigned char b)
{
    return kSingleBytes[b];
}

char16_t decodePair(unsigned char lead, unsigned char trail)
{
    return lead < 0x80 ? char16_t(0) : kByteRows[static_cast<size_t>((lead - 0x80) << 8 | trail)];
}

// The code that decodes to each character of the BMP when it has only one;
// taken from the decode table, so that it agrees with decoding.
class SingleCodes
{
public:
    static constexpr quint16 kNone = 0;
    static constexpr quint16 kSeveral = 0xFFFF;

    SingleCodes() : m_codes(0x10000, kNone)
    {
        for (int b = 1; b < 0x100; ++b)
            add(decodeSingle(static_cast<unsigned char>(b)), quint16(b));
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                add(decodePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)),
                    quint16(lead << 8 | trail));
        }
    }

    // kNone, kSeveral, a byte below 0x100 or a lead and trail byte.
    quint16 of(char16_t c) const { return m_codes[c]; }

private:
    void add(char16_t c, quint16 code)
    {
        if (c != 0)
            m_codes[c] = m_codes[c] == kNone ? code : kSeveral;
    }

    std::vector<quint16> m_codes;
};

// Only searches need them; start-up does not build them.
const SingleCodes& singleCodes()
{
    static const SingleCodes codes;
    return codes;
}

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\u3000';
}

// Writes the escape of byte b, a surrogate pair, at out; returns the end.
char16_t* writeEscape(char16_t* out, unsigned char b)
{
    const char32_t escape = kEscapeBase + b;
    *out++ = QChar::highSurrogate(escape);
    *out++ = QChar::lowSurrogate(escape);
    return out;
}

// An escaped lead byte must not run into the byte after it, or the two would
// read back as one character. What follows an escape in a decoded field never
// does; the one exception is a NEC/IBM duplicate, whose preferred code may
// start with another byte than the code it was read from. Such a character is
// written in a code of its own that keeps the escape apart. Returns false
// when the bytes after the escape at `at` join it whatever code is chosen
// (text typed right after a stray byte).
bool keepEscapeApart(QByteArray& bytes, qsizetype at, char16_t next)
{
    const auto escape = static_cast<unsigned char>(bytes[at]);
    if (!isLeadByte(escape) || at + 1 >= bytes.size() ||
        decodePair(escape, static_cast<unsigned char>(bytes[at + 1])) == 0)
        return true;
    if (at + 2 >= bytes.size() ||
        decodePair(static_cast<unsigned char>(bytes[at + 1]), static_cast<unsigned char>(bytes[at + 2])) != next)
        return false; // not a two-byte character: it has no other code
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(static_cast<unsigned char>(lead)) || decodePair(escape, static_cast<unsigned char>(lead)) != 0)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (decodePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)) == next) {
                bytes[at + 1] = static_cast<char>(lead);
                bytes[at + 2] = static_cast<char>(trail);
                return true;
            }
        }
    }
    return false;
}

} // namespace

qsizetype decodeCp932(QByteArrayView bytes, char16_t* out)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    char16_t* const begin = out;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = data[i];
        if (b == 0) {
            *out++ = u'\0';
        } else if (!isLeadByte(b)) {
            if (const char16_t c = decodeSingle(b))
                *out++ = c;
            else
                out = writeEscape(out, b);
        } else if (const char16_t c = i + 1 < size ? decodePair(b, data[i + 1]) : char16_t(0)) {
            *out++ = c;
            ++i;
        } else {
            // A lead byte at the end of the field or before a byte that does
            // not complete a character: keep the byte, go on with the next.
            out = writeEscape(out, b);
        }
    }
    return out - begin;
}

QString decodeCp932(QByteArrayView bytes)
{
    // Decoded into a buffer of the largest size first, then copied once into
    // a string of its own length: a list of names keeps no spare room.
    QVarLengthArray<char16_t, 512> buffer(bytes.size() * 2);
    const qsizetype length = decodeCp932(bytes, buffer.data());
    return QString(reinterpret_cast<const QChar*>(buffer.constData()), length);
}

Cp932Encoding encodeCp932(QStringView text)
{
    // A converter holds state while it converts: one for each thread.
    thread_local Iconv cd("CP932", "UTF-16LE");
    Q_ASSERT(cd.valid());

    Cp932Encoding result;
    result.bytes.reserve(text.size() * 2);
    char buffer[512];

    // Runs of ordinary characters go through the converter; escapes are
    // written back as the byte they stand for.
    auto flush = [&](qsizetype from, qsizetype to) {
        qsizetype pos = from;
        while (pos < to) {
            const qsizetype chunk = std::min<qsizetype>(to - pos, 200);
            size_t written = 0;
            const auto r = cd.convert(reinterpret_cast<const char*>(text.utf16() + pos), size_t(chunk) * 2, buffer,
                                      sizeof buffer, &written);
            result.bytes.append(buffer, qsizetype(written));
            pos += qsizetype(r.consumed / 2);
            if (r.error == E2BIG ||
                (r.error == EINVAL && pos < to && QChar::isHighSurrogate(text[pos].unicode()) && pos + 1 < to)) {
                continue; // a surrogate pair split by the chunk: go on from it
            }
            if (r.error != 0) {
                // Runs hold whole pairs only (lone halves end them), so a high
                // surrogate here starts a pair.
                const QChar c = text[pos];
                result.unencodable =
                    c.isHighSurrogate() ? QChar::surrogateToUcs4(c, text[pos + 1]) : char32_t(c.unicode());
                return false;
            }
        }
        return true;
    };

    // Where each escape went in the bytes, and the text position after it.
    struct Escape
    {
        qsizetype at;
        qsizetype next;
        char32_t codePoint;
    };
    QVarLengthArray<Escape, 8> escapes;
    // Run over the escapes once the bytes after them are written; a stray
    // byte that cannot be kept apart is the first character that cannot be
    // saved, before any found further on.
    const auto keepEscapesApart = [&](Cp932Encoding& encoding) -> Cp932Encoding& {
        for (const Escape& escape : escapes) {
            const char16_t next = escape.next < text.size() ? text[escape.next].unicode() : u'\0';
            // Escapes one after another stand for bytes written as they are,
            // as long as they read back as the same bytes: two that would make
            // one character (8C CC, 故) are never what decoding gives, only
            // what was typed, and would be saved as another text.
            if (QChar::isHighSurrogate(next) && escape.next + 1 < text.size()) {
                const char32_t after = QChar::surrogateToUcs4(next, text[escape.next + 1].unicode());
                if (isEscape(after)) {
                    const auto lead = static_cast<unsigned char>(escape.codePoint - kEscapeBase);
                    if (isLeadByte(lead) && decodePair(lead, static_cast<unsigned char>(after - kEscapeBase)) != 0) {
                        encoding.unencodable = escape.codePoint;
                        break;
                    }
                    continue;
                }
            }
            if (!keepEscapeApart(encoding.bytes, escape.at, next)) {
                encoding.unencodable = escape.codePoint;
                break;
            }
        }
        return encoding;
    };

    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
        // Half of a pair on its own is no character; the converter would
        // swallow it or join it with its neighbour.
        if (c.isLowSurrogate() || i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) {
            if (flush(runStart, i))
                result.unencodable = c.unicode();
            return keepEscapesApart(result);
        }
        const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1]);
        // glibc's converter drops the tag characters without a word; CP932
        // has none of them.
        if (cp >= 0xE0000 && cp <= 0xE007F) {
            if (flush(runStart, i))
                result.unencodable = cp;
            return keepEscapesApart(result);
        }
        if (!isEscape(cp)) {
            ++i;
            continue;
        }
        if (!flush(runStart, i))
            return keepEscapesApart(result);
        escapes.append({result.bytes.size(), i + 2, cp});
        result.bytes.append(static_cast<char>(cp - kEscapeBase));
        ++i;
        runStart = i + 1;
    }
    flush(runStart, text.size());
    return keepEscapesApart(result);
}

std::optional<QByteArray> singleCp932Code(QChar c)
{
    const quint16 code = singleCodes().of(c.unicode());
    if (code == SingleCodes::kNone || code == SingleCodes::kSeveral)
        return std::nullopt;
    if (code < 0x100)
        return QByteArray(1, static_cast<char>(code));
    const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return QByteArray(pair, 2);
}

namespace {

// The first of size bytes that is not an ASCII space; size when all are.
// Most fields are filled up with spaces: they are passed 16 or eight at a
// time, and the first other byte is found in the piece that holds it.
qsizetype firstNonSpaceByte(const unsigned char* data, qsizetype size)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i sixteenSpaces = _mm_set1_epi8(' ');
    for (; i + 16 <= size; i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const unsigned spaces = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, sixteenSpaces)));
        if (spaces != 0xFFFF)
            return i + qCountTrailingZeroBits(~spaces);
    }
#endif
    constexpr quint64 kEightSpaces = 0x2020202020202020ULL;
    for (quint64 eight = 0; i + 8 <= size; i += 8) {
        std::memcpy(&eight, data + i, sizeof eight);
        if (const quint64 other = qFromLittleEndian(eight) ^ kEightSpaces)
            return i + qCountTrailingZeroBits(other) / 8;
    }
    while (i < size && data[i] == ' ')
        ++i;
    return i;
}

} // namespace

QByteArrayView cp932AfterLeadingSpaces(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = firstNonSpaceByte(data, size);
    // The same steps as decoding, stopping at the first character that is not a space.
    while (i < size) {
        const unsigned char b = data[i];
        if (!isLeadByte(b)) {
            if (!isSpace(decodeSingle(b)))
                break;
            ++i;
        } else {
            if (i + 1 >= size || !isSpace(decodePair(b, data[i + 1])))
                break;
            i += 2;
        }
    }
    return bytes.sliced(i);
}

namespace {

// Bit i set where byte i of the n <= 64 at data is 0x80 or above.
quint64 highBytes(const unsigned char* data, qsizetype n)
{
#ifdef __SSE2__
    alignas(16) unsigned char padded[64];
    if (n < 64) {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, data, size_t(n));
        data = padded;
    }
    quint64 high = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        high |= quint64(unsigned(_mm_movemask_epi8(sixteen))) << (16 * k);
    }
    return high;
#else
    quint64 high = 0;
    for (qsizetype i = 0; i < n; ++i)
        high |= quint64(data[i] >> 7) << i;
    return high;
#endif
}

} // namespace

const unsigned char* cp932CharacterSteps()
{
    static const auto steps = [] {
        std::array<unsigned char, 0x10000> table{};
        for (int b = 0; b < 0x100; ++b) {
            const auto first = static_cast<unsigned char>(b);
            for (int t = 0; t < 0x100; ++t) {
                if (!isLeadByte(first))
                    table[size_t(b << 8 | t)] = first == 0 || decodeSingle(first) != 0 ? 1 : 0;
                else
                    table[size_t(b << 8 | t)] = decodePair(first, static_cast<unsigned char>(t)) != 0 ? 2 : 0;
            }
        }
        return table;
    }();
    return steps.data();
}

namespace {

// Every byte below 0x80 reads, so only the others are looked at, 64 bytes
// at a time by a mask: most of a field is ASCII, spaces above all. pieceEnds
// null: the end of bytes is the only end of a piece.
qsizetype firstUnread(QByteArrayView bytes, const quint64* pieceEnds, qsizetype from)
{
    const unsigned char* steps = cp932CharacterSteps();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype taken = -1; // a trail byte that begins the next 64
    for (qsizetype base = from / 64 * 64; base < size; base += 64) {
        quint64 high = highBytes(data + base, std::min<qsizetype>(64, size - base));
        if (base < from)
            high &= ~quint64(0) << (from - base);
        if (taken == base)
            high &= ~quint64(1);
        quint64 leads = 0;
        qsizetype unread = -1;
        while (high != 0) {
            const int bit = qCountTrailingZeroBits(high);
            const qsizetype at = base + bit;
            high &= high - 1;
            const size_t trail = at + 1 < size ? data[at + 1] : 0;
            const unsigned char step = steps[size_t(data[at]) << 8 | trail];
            if (step == 0) {
                unread = at;
                break;
            }
            if (step == 2) {
                // The trail byte is part of this character, whatever its value.
                leads |= quint64(1) << bit;
                if (bit < 63)
                    high &= ~(quint64(2) << bit);
                else
                    taken = at + 1;
            }
        }
        // A character whose lead byte ends a piece does not read, and is the
        // first that does not: what came after it was read out of step.
        if (const quint64 cut = pieceEnds ? leads & pieceEnds[base / 64] : 0)
            return base + qCountTrailingZeroBits(cut);
        if (unread >= 0)
            return unread;
    }
    return -1;
}

// The wide look where the processor has it, chosen once. VELUNKA_NO_WIDE_SCAN=1
// in the environment chooses the portable one, so that it is tested on any
// processor.
qsizetype firstUnreadAnyWay(QByteArrayView bytes, const quint64* pieceEnds, qsizetype from)
{
#ifdef VELUNKA_WIDE_SCAN
    static const bool wide = qEnvironmentVariableIntValue("VELUNKA_NO_WIDE_SCAN") != 1 && wideCp932ScanUsable();
    if (wide)
        return firstUnreadCp932ByteWide(bytes, pieceEnds, from);
#endif
    return firstUnread(bytes, pieceEnds, from);
}

} // namespace

qsizetype firstUnreadCp932Byte(QByteArrayView bytes)
{
    return firstUnreadAnyWay(bytes, nullptr, 0);
}

qsizetype firstUnreadCp932Byte(QByteArrayView bytes, const quint64* pieceEnds, qsizetype from)
{
    return firstUnreadAnyWay(bytes, pieceEnds, from);
}

QString asStored(QStringView text)
{
    QString stored;
    stored.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView character = text.sliced(i, length);
        const Cp932Encoding encoded = encodeCp932(character);
        if (encoded.ok())
            stored += decodeCp932(encoded.bytes);
        else
            stored += character;
        i += length;
    }
    return stored;
}

qsizetype ansiByteLength(QStringView text, char32_t* unencodable)
{
    const Cp932Encoding encoded = encodeCp932(text);
    if (!encoded.ok()) {
        if (unencodable)
            *unencodable = encoded.unencodable;
        return -1;
    }
    return encoded.bytes.size();
}

} // namespace text
