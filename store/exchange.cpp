#include "store/exchange.h"

#include "store/readingroute.h"
#include "store/recordform.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace store {

const QString kRowFileColumn = QStringLiteral("行ファイル");

namespace {

constexpr int kSakuTailWidth = 2 + kSakuTailSpaces; // CR LF and 20 spaces
const QByteArray kSakuTail = QByteArray("\r\n") + QByteArray(kSakuTailSpaces, ' ');

QByteArrayView withoutFillSpaces(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    return bytes;
}

void appendHex(QString& out, unsigned char byte)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    out += QStringLiteral("\\x");
    out += QChar(kDigits[byte >> 4]);
    out += QChar(kDigits[byte & 0xF]);
}

// Text decoded from bytes that it encodes back to, with what a table line
// cannot show written as escapes.
void appendEscapedText(QString& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1]);
            if (text::isEscape(cp)) {
                appendHex(out, static_cast<unsigned char>(cp - text::kEscapeBase));
                ++i;
                continue;
            }
        }
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += QStringLiteral("\\n");
            ++i;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            appendHex(out, static_cast<unsigned char>(c.unicode()));
        } else {
            out += c;
        }
    }
}

QString exchangeCell(QByteArrayView bytes)
{
    QString out;
    const QString decoded = text::decodeCp932(bytes);
    // Escapes come back as \xHH and the text between them is written back on
    // its own, so a field with escapes goes character by character: the text
    // after a stray byte may have been written in a code chosen for it.
    bool escaped = false;
    for (qsizetype i = 0; i + 1 < decoded.size() && !escaped; ++i)
        escaped = decoded[i].isHighSurrogate() && text::isEscape(QChar::surrogateToUcs4(decoded[i], decoded[i + 1]));
    if (!escaped && text::encodeCp932(decoded).bytes == bytes) {
        appendEscapedText(out, decoded);
        return out;
    }
    // Some character is written back as other bytes than it was read from
    // (the NEC/IBM duplicates): character by character, keeping each one
    // that comes back as it was and writing the bytes of the others.
    QString run;
    for (qsizetype i = 0; i < bytes.size();) {
        qsizetype taken = 0;
        for (const qsizetype length : {2, 1}) {
            if (i + length > bytes.size())
                continue;
            const QByteArrayView piece = bytes.sliced(i, length);
            const QString c = text::decodeCp932(piece);
            if (c.size() != 1)
                continue;
            if (text::encodeCp932(c).bytes == piece) {
                run += c;
            } else {
                // One character, written back otherwise: its bytes as they are.
                appendEscapedText(out, run);
                run.clear();
                for (const char byte : piece)
                    appendHex(out, static_cast<unsigned char>(byte));
            }
            taken = length;
            break;
        }
        if (taken == 0) {
            appendEscapedText(out, run);
            run.clear();
            appendHex(out, static_cast<unsigned char>(bytes[i]));
            taken = 1;
        }
        i += taken;
    }
    appendEscapedText(out, run);
    return out;
}

} // namespace

namespace {

// The cell of one field of a record; the record may end inside the field.
QString fieldCell(QByteArrayView record, const FieldInfo& info)
{
    const QByteArrayView bytes = fieldBytes(record, info.field);
    const bool whole = bytes.size() == info.width;
    if (info.field != Field::Saku) {
        if (whole)
            return exchangeCell(withoutFillSpaces(bytes));
        return exchangeCell(bytes) + QStringLiteral("\\.");
    }
    const QByteArrayView textArea = bytes.first(std::min<qsizetype>(bytes.size(), kSakuTextWidth));
    if (whole && bytes.sliced(kSakuTextWidth) == kSakuTail)
        return exchangeCell(withoutFillSpaces(textArea));
    if (!whole && bytes.size() <= kSakuTextWidth)
        return exchangeCell(bytes) + QStringLiteral("\\.");
    QString cell = exchangeCell(withoutFillSpaces(textArea)) + QStringLiteral("\\|");
    const QByteArrayView tail = bytes.sliced(kSakuTextWidth);
    if (whole)
        return cell + exchangeCell(withoutFillSpaces(tail));
    return cell + exchangeCell(tail) + QStringLiteral("\\.");
}

// A cell as the table line holds it. Spreadsheets write a cell that holds a
// quote wrapped in quotes, each quote inside doubled, and the reading takes
// any cell that starts with a quote so; such a cell is written the same way.
QString tableCell(QString cell)
{
    if (!cell.startsWith(u'"'))
        return cell;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

} // namespace

QByteArray exchangeHeader()
{
    QStringList names;
    for (const FieldInfo& info : kFields)
        names.append(QString::fromUtf16(info.name));
    names.append(kRowFileColumn);
    return names.join(u'\t').toUtf8() + '\n';
}

QByteArray exchangeRows(int rowFile, QByteArrayView fileBytes)
{
    QByteArray out;
    const QByteArray fileName = rowFileName(rowFile).toUtf8();
    for (qsizetype offset = 0; offset < fileBytes.size(); offset += kRecordSize) {
        const QByteArrayView record =
            fileBytes.sliced(offset, std::min<qsizetype>(kRecordSize, fileBytes.size() - offset));
        QStringList cells;
        for (const FieldInfo& info : kFields) {
            if (info.offset > record.size())
                cells.append(QString());
            else if (info.offset == record.size())
                cells.append(QStringLiteral("\\."));
            else
                cells.append(fieldCell(record, info));
        }
        // A line beginning with '#' would be read as a comment.
        if (cells.front().startsWith(u'#'))
            cells.front().replace(0, 1, QStringLiteral("\\x23"));
        for (QString& cell : cells)
            cell = tableCell(cell);
        out += cells.join(u'\t').toUtf8();
        out += '\t';
        out += fileName;
        out += '\n';
    }
    return out;
}

namespace {

// A cell read into bytes: the field's bytes up to \| (or all of them), those
// after \|, and whether the record ends in the cell (\.).
struct Cell
{
    QByteArray bytes;
    std::optional<QByteArray> sakuTail;
    bool endOfFile = false;
};

QString charText(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// What a cell or a line cannot be read as, for ExchangeError.
struct Refusal
{
    ExchangeError::What what;
    QString quoted{};
    qint64 size = 0;
    qint64 limit = 0;
};
using What = ExchangeError::What;

// Text from the table as a message quotes it: long text cut short.
QString quoted(QStringView text)
{
    constexpr qsizetype kMaxQuoted = 200;
    if (text.size() <= kMaxQuoted)
        return text.toString();
    qsizetype cut = kMaxQuoted;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.first(cut).toString() + u'…';
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The name of the column at index, for messages.
QString columnName(qsizetype index)
{
    if (index < kFieldCount)
        return QString::fromUtf16(kFields[static_cast<size_t>(index)].name);
    return index == kFieldCount ? kRowFileColumn : QString();
}

// The cells of a line, split at tabs. A cell that starts with a quote ends at
// the quote that is not doubled, and what it holds is the text between them,
// each doubled quote read as one (tabs inside taken as they are); only a tab
// or the line's end may follow it. Any other cell is its text as it stands.
std::optional<QStringList> splitCells(QStringView line, QString* field, Refusal* error)
{
    QStringList cells;
    qsizetype i = 0;
    for (;;) {
        if (i < line.size() && line[i] == u'"') {
            QString cell;
            for (++i;;) {
                const qsizetype quote = line.indexOf(u'"', i);
                if (quote < 0) {
                    *field = columnName(cells.size());
                    *error = {What::UnclosedQuote};
                    return std::nullopt;
                }
                cell += line.sliced(i, quote - i);
                i = quote + 1;
                if (i < line.size() && line[i] == u'"') {
                    cell += u'"';
                    ++i;
                    continue;
                }
                break;
            }
            cells.append(cell);
            if (i == line.size())
                return cells;
            if (line[i] != u'\t') {
                *field = columnName(cells.size() - 1);
                *error = {What::TextAfterQuote, QString(line[i])};
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t', i);
        cells.append(line.sliced(i, (tab < 0 ? line.size() : tab) - i).toString());
        if (tab < 0)
            return cells;
        i = tab + 1;
    }
}

std::optional<Cell> parseCell(QStringView cell, bool saku, Refusal* error)
{
    Cell result;
    QByteArray* target = &result.bytes;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        const QStringView run = cell.sliced(runStart, end - runStart);
        for (qsizetype i = 0; i < run.size(); ++i) {
            // Bytes are given as \xHH, not as the code points decoding gives them.
            if (run[i].isHighSurrogate() && i + 1 < run.size() &&
                text::isEscape(QChar::surrogateToUcs4(run[i], run[i + 1]))) {
                *error = {What::NotInCp932, run.sliced(i, 2).toString()};
                return false;
            }
        }
        const text::Cp932Encoding encoded = text::encodeCp932(run);
        if (!encoded.ok()) {
            *error = {What::NotInCp932, charText(encoded.unencodable)};
            return false;
        }
        target->append(encoded.bytes);
        return true;
    };
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != u'\\')
            continue;
        if (result.endOfFile) {
            *error = {What::TextAfterEnd};
            return std::nullopt;
        }
        if (!flushRun(i))
            return std::nullopt;
        const QChar next = i + 1 < cell.size() ? cell[i + 1] : QChar();
        qsizetype length = 2;
        if (next == u'\\') {
            target->append('\\');
        } else if (next == u'n') {
            target->append("\r\n");
        } else if (next == u'x' && i + 3 < cell.size() && hexDigit(cell[i + 2]) >= 0 && hexDigit(cell[i + 3]) >= 0) {
            target->append(static_cast<char>(hexDigit(cell[i + 2]) << 4 | hexDigit(cell[i + 3])));
            length = 4;
        } else if (next == u'|' && saku && !result.sakuTail) {
            result.sakuTail = QByteArray();
            target = &*result.sakuTail;
        } else if (next == u'|') {
            *error = {saku ? What::SecondSakuMark : What::SakuMarkElsewhere};
            return std::nullopt;
        } else if (next == u'.') {
            result.endOfFile = true;
        } else {
            *error = {What::UnknownEscape,
                      cell.sliced(i, std::min<qsizetype>(next.isNull() ? 1 : 2, cell.size() - i)).toString()};
            return std::nullopt;
        }
        i += length - 1;
        runStart = i + 1;
    }
    if (result.endOfFile && runStart < cell.size()) {
        *error = {What::TextAfterEnd};
        return std::nullopt;
    }
    if (!flushRun(cell.size()))
        return std::nullopt;
    return result;
}

Refusal tooLong(qsizetype size, int width)
{
    return {What::TooLong, {}, size, width};
}

// The bytes of one field from its cell: filled up with spaces, unless the
// record ends in it.
std::optional<QByteArray> fieldForm(const Cell& cell, const FieldInfo& info, Refusal* error)
{
    auto fill = [](QByteArray bytes, int width) {
        bytes.append(QByteArray(width - bytes.size(), ' '));
        return bytes;
    };
    if (info.field != Field::Saku) {
        if (cell.bytes.size() > info.width) {
            *error = tooLong(cell.bytes.size(), info.width);
            return std::nullopt;
        }
        return cell.endOfFile ? cell.bytes : fill(cell.bytes, info.width);
    }
    if (cell.bytes.size() > kSakuTextWidth) {
        *error = tooLong(cell.bytes.size(), kSakuTextWidth);
        return std::nullopt;
    }
    if (!cell.sakuTail)
        return cell.endOfFile ? cell.bytes : fill(cell.bytes, kSakuTextWidth) + kSakuTail;
    if (cell.sakuTail->size() > kSakuTailWidth) {
        *error = {What::SakuTailTooLong, {}, cell.sakuTail->size(), kSakuTailWidth};
        return std::nullopt;
    }
    const QByteArray tail = cell.endOfFile ? *cell.sakuTail : fill(*cell.sakuTail, kSakuTailWidth);
    return fill(cell.bytes, kSakuTextWidth) + tail;
}

// The longest line a record can take is about 2,600 bytes (every byte as
// \xHH); a longer line is refused without being held.
constexpr qsizetype kMaxLineBytes = 16 * 1024;

class TableReader
{
public:
    explicit TableReader(const ExchangeSink& sink) : m_sink(sink) {}

    ExchangeErrors read(QIODevice& table);

private:
    // False when the reading stops here.
    bool readLine(QByteArrayView line, bool tooLong, bool crInside);
    bool readHeader(const QStringList& cells);
    void readRow(const QStringList& cells);
    void fail(const QString& field, const Refusal& refusal);

    const ExchangeSink& m_sink;
    ExchangeErrors m_result;
    int m_line = 0;
    int m_lastBadLine = 0;
    int m_badLines = 0;
    bool m_header = true;
    bool m_stopped = false;
    bool m_hasRowFileColumn = false;
    // The line whose record ended its row file with \., for each row file.
    std::array<int, kRowFileCount> m_endedAt{};
};

void TableReader::fail(const QString& field, const Refusal& refusal)
{
    if (m_line != m_lastBadLine) {
        m_lastBadLine = m_line;
        if (++m_badLines > kListedErrorLines)
            ++m_result.unlistedLines;
    }
    if (m_badLines <= kListedErrorLines)
        m_result.errors.append({m_line, field, refusal.what, refusal.quoted, refusal.size, refusal.limit});
}

ExchangeErrors TableReader::read(QIODevice& table)
{
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    // The line read so far; of a line longer than kMaxLineBytes only its
    // start, and whether a CR stands inside the rest.
    QByteArray line;
    bool tooLong = false;
    bool crInside = false;
    bool crPending = false; // the rest read so far ends in a CR
    auto scanRest = [&](QByteArrayView rest) {
        if (rest.isEmpty())
            return;
        crInside = crInside || crPending;
        crPending = rest.endsWith('\r');
        crInside = crInside || rest.first(rest.size() - (crPending ? 1 : 0)).contains('\r');
    };
    qint64 total = 0;
    while (!m_stopped) {
        errno = 0;
        const qint64 got = table.read(chunk.data(), chunk.size());
        if (got < 0) {
            m_result.readError = Fault::lastSystemError();
            return m_result;
        }
        if (got == 0)
            break;
        total += got;
        QByteArrayView rest(chunk.constData(), got);
        while (!m_stopped && !rest.isEmpty()) {
            const qsizetype end = rest.indexOf('\n');
            const QByteArrayView piece = end < 0 ? rest : rest.first(end);
            rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
            if (tooLong) {
                scanRest(piece);
            } else if (line.size() + piece.size() > kMaxLineBytes) {
                tooLong = true;
                const qsizetype kept = kMaxLineBytes - line.size();
                line += piece.first(kept);
                scanRest(piece.sliced(kept));
            } else {
                line += piece;
            }
            if (end < 0)
                break;
            m_stopped = !readLine(line, tooLong, crInside) || m_stopped;
            line.clear();
            tooLong = crInside = crPending = false;
        }
    }
    if (!m_stopped && (!line.isEmpty() || tooLong))
        m_stopped = !readLine(line, tooLong, crInside) || m_stopped;
    if (m_header && !m_stopped) {
        if (total == 0)
            m_line = 0;
        fail(QString(), {total == 0 ? What::EmptyTable : What::NoHeader});
    }
    return m_result;
}

bool TableReader::readLine(QByteArrayView line, bool tooLong, bool crInside)
{
    ++m_line;
    if (m_line == 1 && line.startsWith("\xEF\xBB\xBF")) // a byte order mark, as some editors write
        line = line.sliced(3);
    if (!tooLong && line.endsWith('\r'))
        line.chop(1);
    // A spreadsheet writes a comment line as a cell in quotes.
    const bool comment = line.startsWith('#') || line.startsWith("\"#");
    // A comment may hold anything, but one before the header is most likely
    // the whole table read as one line.
    if ((crInside || line.contains('\r')) && !(comment && !m_header)) {
        fail(QString(), {What::CrInside});
        return !m_header;
    }
    if (tooLong) {
        if (comment)
            return true;
        fail(QString(), {What::LineTooLong, {}, 0, kMaxLineBytes});
        return !m_header;
    }
    if (line.isEmpty() || comment)
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(line);
    if (utf8.hasError()) {
        fail(QString(), {What::NotUtf8});
        return true;
    }
    QString field;
    Refusal error{What::NotUtf8};
    const std::optional<QStringList> split = splitCells(text, &field, &error);
    if (!split) {
        fail(field, error);
        return !m_header;
    }
    const QStringList& cells = *split;
    // A spreadsheet writes an empty row as a line of tabs.
    if (std::all_of(cells.begin(), cells.end(), [](const QString& cell) { return cell.isEmpty(); }))
        return true;
    if (m_header) {
        m_header = false;
        return readHeader(cells);
    }
    readRow(cells);
    return true;
}

bool TableReader::readHeader(const QStringList& cells)
{
    QStringList expected;
    for (const FieldInfo& info : kFields)
        expected.append(QString::fromUtf16(info.name));
    if (cells == expected)
        return true;
    expected.append(kRowFileColumn);
    if (cells == expected) {
        m_hasRowFileColumn = true;
        return true;
    }
    fail(QString(), {What::WrongHeader, expected.join(u' ')});
    return false;
}

void TableReader::readRow(const QStringList& cells)
{
    const qsizetype columns = kFieldCount + (m_hasRowFileColumn ? 1 : 0);
    if (cells.size() != columns) {
        fail(QString(), {What::WrongCellCount, {}, cells.size(), columns});
        return;
    }
    QByteArray record;
    bool ended = false;
    bool ok = true;
    for (const FieldInfo& info : kFields) {
        const QString field = QString::fromUtf16(info.name);
        const QString& text = cells[static_cast<int>(info.field)];
        if (ended) {
            if (!text.isEmpty()) {
                fail(field, {What::CellAfterEnd});
                ok = false;
            }
            continue;
        }
        Refusal error{What::TooLong};
        const std::optional<Cell> cell = parseCell(text, info.field == Field::Saku, &error);
        const std::optional<QByteArray> form = cell ? fieldForm(*cell, info, &error) : std::nullopt;
        if (!form) {
            fail(field, error);
            ok = false;
            continue;
        }
        record += *form;
        ended = cell->endOfFile;
    }
    if (!ok)
        return;

    int rowFile = -1;
    const QString named = m_hasRowFileColumn ? cells.back() : QString();
    if (!named.isEmpty()) {
        for (int i = 0; i < kRowFileCount; ++i) {
            if (named == rowFileName(i))
                rowFile = i;
        }
        if (rowFile < 0) {
            fail(kRowFileColumn, {What::UnknownRowFile, quoted(named)});
            return;
        }
    } else {
        const QString yomi = text::decodeTrimmed(fieldBytes(record, Field::Yomi));
        rowFile = store::readingRoute(yomi);
        if (rowFile < 0) {
            fail(QString::fromUtf16(fieldInfo(Field::Yomi).name), {What::NoRowFileForReading, quoted(yomi)});
            return;
        }
    }
    const auto slot = static_cast<size_t>(rowFile);
    if (m_endedAt[slot] != 0) {
        fail(kRowFileColumn, {What::RowFileEnded, rowFileName(rowFile), m_endedAt[slot]});
        return;
    }
    if (ended)
        m_endedAt[slot] = m_line;
    if (m_result.ok() && m_result.unlistedLines == 0 && !m_sink(rowFile, record))
        m_stopped = true;
}

} // namespace

ExchangeErrors readExchangeTable(QIODevice& table, const ExchangeSink& sink)
{
    return TableReader(sink).read(table);
}

ExchangeImport readExchangeTable(QByteArrayView table)
{
    ExchangeImport result;
    QByteArray bytes = QByteArray::fromRawData(table.data(), table.size());
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    static_cast<ExchangeErrors&>(result) = readExchangeTable(device, [&](int rowFile, QByteArrayView record) {
        result.files[static_cast<size_t>(rowFile)] += record;
        return true;
    });
    return result;
}

} // namespace store
