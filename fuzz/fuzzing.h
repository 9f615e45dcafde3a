#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

// A fuzz target's own assertion: unlike assert() it stays on in release
// builds, and it aborts so that libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// The text's characters: a high surrogate followed by a low one is one code
// point, any other UTF-16 unit (a lone surrogate too) is one by itself.
inline QList<char32_t> codePoints(QStringView text)
{
    QList<char32_t> points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(text[i], text[i + 1]));
            ++i;
        } else {
            points.append(text[i].unicode());
        }
    }
    return points;
}

// Bytes as a short text: an ASCII byte is itself, any other byte stands for
// others[byte % 16], so that a few bytes reach the characters a target needs.
inline QString textFromBytes(QByteArrayView bytes, const char16_t (&others)[16])
{
    QString text;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text += QChar(u < 0x80 ? char16_t(u) : others[u % 16]);
    }
    return text;
}

// An input holding two texts: the bytes before its first zero byte, and
// those after it (none when it holds no zero byte).
inline std::pair<QByteArrayView, QByteArrayView> splitAtZero(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype zero = input.indexOf('\0');
    if (zero < 0)
        return {input, {}};
    return {input.first(zero), input.sliced(zero + 1)};
}
