#pragma once

#include "store/fault.h"
#include "store/rowfiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <functional>

class QIODevice;

// The exchange table: all persons as one UTF-8 table, one person a line, the
// 22 fields in record order and then the row file, separated by tabs.
//
// A record in the normal record form reads as plain text: each field its text
// without the fill spaces, 著作 its text area. Whatever plain text cannot
// carry is written with a backslash, so that any row file comes back byte for
// byte:
//
//   \n    a line break (CR LF)
//   \\    a backslash
//   \xHH  the byte HH as it is (bytes CP932 does not decode, control
//         characters, NULs used as padding, codes CP932 writes back otherwise)
//   \|    in 著作 only: the end of its 60-byte text area. What follows stands
//         in for the 22 bytes that normally hold CR LF and 20 spaces.
//   \.    the file ends here, inside this record: the field's bytes before
//         it (in 著作, those after \|) are exact, not filled up with spaces,
//         and the cells after it are empty. Only in a row file's last line.
//
// Fill spaces are spaces at the end of a field (or of each of 著作's two areas); a
// cell never ends with one. Lines beginning with '#' and empty lines are
// skipped, and so are lines of empty cells (a spreadsheet writes an empty
// row as tabs); the first other line is the header. Without the 行ファイル column,
// or with an empty cell in it, the reading chooses the row file.
//
// Spreadsheet programs write a cell in double quotes, each quote inside
// doubled, when it holds a quote (or every text cell, if asked to). A cell
// that starts with a quote is read so; it may hold tabs. Any other cell is
// its text as it stands, quotes and all, so the table export puts quotes
// only around a cell that starts with one. A line that starts with "# is a
// comment in quotes.
namespace store {

extern const QString kRowFileColumn; // 行ファイル

// The header line, ending in LF.
QByteArray exchangeHeader();

// One line for each record of a row file's bytes, in record order. Bytes
// after the last whole record give one more line, which ends with \.
QByteArray exchangeRows(int rowFile, QByteArrayView fileBytes);

// What a table line cannot be read as; field is empty when the whole line is meant.
struct ExchangeError
{
    // What is wrong. The text of the table it concerns is in `quoted` (cut
    // short when long), numbers in `size` and `limit`.
    enum class What {
        EmptyTable,
        NoHeader,
        WrongHeader, // quoted: the header expected
        CrInside,    // a CR inside a line: old Mac line ends
        LineTooLong, // limit: the longest line read
        NotUtf8,
        UnclosedQuote,       // a cell begun with " is not closed on its line
        TextAfterQuote,      // quoted: what follows the closing " instead of a tab
        WrongCellCount,      // size: the cells, limit: the header's
        NotInCp932,          // quoted: the character
        TextAfterEnd,        // something after \.
        SecondSakuMark,      // \| twice in 著作
        SakuMarkElsewhere,   // \| outside 著作
        UnknownEscape,       // quoted: the escape
        TooLong,             // size: the bytes, limit: the field's
        SakuTailTooLong,     // the same, after \|
        CellAfterEnd,        // a cell that is not empty after one ending in \.
        UnknownRowFile,      // quoted: the row file named
        NoRowFileForReading, // quoted: the reading
        RowFileEnded,        // quoted: the row file, size: the line that ended it
    };

    int line;
    QString field; // the column; empty when the whole line is meant
    What what;
    QString quoted{};
    qint64 size = 0;
    qint64 limit = 0;
};

// A message describes the errors of this many bad lines at most; the bad
// lines after them are only counted.
constexpr int kListedErrorLines = 20;

// What reading a table found wrong with it.
struct ExchangeErrors
{
    QList<ExchangeError> errors; // those of the first kListedErrorLines bad lines
    int unlistedLines = 0;       // bad lines after those
    Fault readError;             // the table could not be read to its end: why

    bool ok() const { return errors.isEmpty() && readError.isNone(); }
};

// Takes one record read from the table, for its row file (0 to 9), in table
// order; false stops the reading.
using ExchangeSink = std::function<bool(int rowFile, QByteArrayView record)>;

// Reads a table line by line as the device gives it, each record to sink as
// soon as its line is read. After the first error no record goes to sink;
// the rest of the table is only checked. Holds no more than one line at a
// time: a line longer than any record's line is refused unread.
ExchangeErrors readExchangeTable(QIODevice& table, const ExchangeSink& sink);

// The ten row files a table builds, or why not.
struct ExchangeImport : ExchangeErrors
{
    std::array<QByteArray, kRowFileCount> files;
};

ExchangeImport readExchangeTable(QByteArrayView table);

} // namespace store
