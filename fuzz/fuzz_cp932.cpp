// CP932 decoding and encoding: no byte is lost on the way in, what comes in
// goes back out as the same bytes (or the preferred code of an NEC/IBM
// duplicate), byte lengths agree, and glibc's converter reads what it can
// read the same way.

#include "fuzz/fuzzing.h"
#include "text/cp932.h"

#include <QList>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <optional>

namespace {

// glibc's reading of the whole of bytes, or no value where it stops at a byte
// it cannot read (or a lead byte at the end).
std::optional<QString> iconvDecode(QByteArrayView bytes)
{
    static const iconv_t cd = iconv_open("UTF-16LE", "CP932");
    FUZZ_CHECK(cd != reinterpret_cast<iconv_t>(-1));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = size_t(out.size()) * 2;
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft / 2));
    return out;
}

void checkDecoded(QByteArrayView bytes)
{
    const QString decoded = text::decodeCp932(bytes);

    QList<char16_t> buffer(2 * bytes.size() + 1);
    const qsizetype written = text::decodeCp932(bytes, buffer.data());
    FUZZ_CHECK(QStringView(buffer.data(), written) == decoded);

    // Every byte comes back, at its length.
    const text::Cp932Encoding encoded = text::encodeCp932(decoded);
    FUZZ_CHECK(encoded.ok());
    FUZZ_CHECK(encoded.bytes.size() == bytes.size());
    FUZZ_CHECK(text::ansiByteLength(decoded) == bytes.size());
    FUZZ_CHECK(text::decodeCp932(encoded.bytes) == decoded);
    FUZZ_CHECK(text::asStored(decoded) == decoded);

    // Where each character has one code, the bytes come back exactly, and
    // they are those codes one after another.
    QByteArray codes;
    bool single = true;
    bool escaped = false;
    for (const char32_t c : codePoints(decoded)) {
        if (text::isEscape(c)) {
            escaped = true;
            codes.append(char(c - text::kEscapeBase));
        } else {
            FUZZ_CHECK(c <= 0xFFFF); // the table holds no other characters
            const std::optional<QByteArray> code = text::singleCp932Code(QChar(char16_t(c)));
            if (code)
                codes.append(*code);
            else
                single = false;
        }
    }
    if (single) {
        FUZZ_CHECK(codes == bytes);
        FUZZ_CHECK(encoded.bytes == bytes);
    }

    // The first byte that does not read is where decoding first escapes one.
    const qsizetype unread = text::firstUnreadCp932Byte(bytes);
    FUZZ_CHECK((unread >= 0) == escaped);
    if (unread >= 0) {
        const char32_t escape = text::kEscapeBase + static_cast<unsigned char>(bytes[unread]);
        FUZZ_CHECK(decoded.startsWith(text::decodeCp932(bytes.first(unread)) + QString::fromUcs4(&escape, 1)));
        FUZZ_CHECK(text::firstUnreadCp932Byte(bytes.first(unread)) < 0);
    }

    // glibc reads the bytes exactly when nothing had to be escaped, and reads
    // them as the same text.
    const std::optional<QString> reference = iconvDecode(bytes);
    FUZZ_CHECK(reference.has_value() == !escaped);
    if (reference)
        FUZZ_CHECK(*reference == decoded);

    // Leading spaces are whole characters at the start.
    const QByteArrayView rest = text::cp932AfterLeadingSpaces(bytes);
    FUZZ_CHECK(bytes.endsWith(rest));
    qsizetype spaces = 0;
    while (spaces < decoded.size() && (decoded[spaces] == u' ' || decoded[spaces] == u'\u3000'))
        ++spaces;
    FUZZ_CHECK(text::decodeCp932(rest) == QStringView(decoded).mid(spaces));
}

// Any text, lone surrogates included: encoding either succeeds and reads
// back as asStored says, or names the first character it cannot hold.
void checkEncoded(QStringView typed)
{
    const text::Cp932Encoding encoded = text::encodeCp932(typed);
    char32_t unencodable = 0;
    const qsizetype length = text::ansiByteLength(typed, &unencodable);
    const QString stored = text::asStored(typed);
    FUZZ_CHECK(text::asStored(stored) == stored);
    if (encoded.ok()) {
        FUZZ_CHECK(length == encoded.bytes.size());
        FUZZ_CHECK(unencodable == 0);
        FUZZ_CHECK(text::decodeCp932(encoded.bytes) == stored);
        FUZZ_CHECK(text::encodeCp932(stored).bytes == encoded.bytes);
    } else {
        FUZZ_CHECK(length == -1);
        FUZZ_CHECK(unencodable == encoded.unencodable);
    }
    for (const QChar c : typed) {
        if (const std::optional<QByteArray> code = text::singleCp932Code(c)) {
            FUZZ_CHECK(text::decodeCp932(*code) == QString(c));
            FUZZ_CHECK(text::encodeCp932(QStringView(&c, 1)).bytes == *code);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    checkDecoded(bytes);
    // The same bytes read as UTF-16, as text typed into a box.
    QString typed(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < typed.size(); ++i)
        typed[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    checkEncoded(typed);
    return 0;
}
