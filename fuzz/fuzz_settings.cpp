// settei.txt: the back colour read from any content, compared with the rule
// spelled out digit by digit.

#include "core/settings.h"
#include "fuzz/fuzzing.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<qint32> referenceColour(QByteArrayView content)
{
    // The first item, without the blanks around it.
    qsizetype begin = 0;
    qsizetype end = 0;
    while (end < content.size() && content[end] != ',' && content[end] != '\r' && content[end] != '\n')
        ++end;
    while (begin < end && isBlank(content[begin]))
        ++begin;
    while (end > begin && isBlank(content[end - 1]))
        --end;
    if (begin == end)
        return 0;

    // A sign and digits; then the item ends, or blanks and a NUL end the
    // number (what follows the NUL is not read).
    qsizetype i = begin;
    const bool negative = content[i] == '-';
    if (content[i] == '-' || content[i] == '+')
        ++i;
    const qsizetype digits = i;
    qint64 value = 0;
    for (; i < end && isDigit(content[i]); ++i) {
        value = value * 10 + (content[i] - '0');
        if (value > 0xFFFFFF)
            return std::nullopt; // too large, however many digits follow
    }
    if (i == digits)
        return std::nullopt;
    while (i < end && isBlank(content[i]))
        ++i;
    if (i < end && content[i] != '\0')
        return std::nullopt;
    if (negative && value != 0)
        return std::nullopt;
    return qint32(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView content(data, qsizetype(size));
    const std::optional<qint32> colour = core::parseBackColour(content);
    FUZZ_CHECK(colour == referenceColour(content));
    if (colour)
        FUZZ_CHECK(*colour >= 0 && *colour <= 0xFFFFFF);
    return 0;
}
