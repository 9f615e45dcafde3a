// The exchange table: row files -> table -> row files, and table -> row files
// -> table -> row files, each compared with where it started.
//
// The input is read both ways. As row files: its first two bytes choose how
// many row files share the rest and which ones, and the rest is cut into that
// many pieces, each one whole file's bytes; the table export writes of them
// must read back as the same files, and so must that table as a spreadsheet
// saves it again. As a table: whatever of it reads well must export to a
// table that reads back as the same files, and reading it in pieces of any
// size must read as reading it whole.

#include "core/problem.h"
#include "fuzz/fuzzing.h"
#include "store/exchange.h"
#include "store/personrecord.h"
#include "store/rowfiles.h"
#include "tests/support/chunkydevice.h"
#include "tests/support/spreadsheet.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using Files = std::array<QByteArray, store::kRowFileCount>;

QByteArray exportOf(const Files& files)
{
    QByteArray table = store::exchangeHeader();
    for (int i = 0; i < store::kRowFileCount; ++i)
        table += store::exchangeRows(i, files[size_t(i)]);
    return table;
}

Files filesOf(QByteArrayView input)
{
    Files files;
    if (input.size() < 2)
        return files;
    const int count = 1 + static_cast<unsigned char>(input[0]) % store::kRowFileCount;
    const int first = static_cast<unsigned char>(input[1]);
    const QByteArrayView rest = input.sliced(2);
    const qsizetype piece = (rest.size() + count - 1) / count;
    for (int k = 0; k < count; ++k) {
        const qsizetype at = std::min(rest.size(), k * piece);
        files[size_t((first + k) % store::kRowFileCount)] =
            rest.sliced(at, std::min(piece, rest.size() - at)).toByteArray();
    }
    return files;
}

void checkFilesComeBack(QByteArrayView input)
{
    const Files files = filesOf(input);
    const QByteArray table = exportOf(files);
    const store::ExchangeImport imported = store::readExchangeTable(table);
    FUZZ_CHECK(imported.ok());
    FUZZ_CHECK(imported.files == files);
    // Opened in a spreadsheet and saved again, with either quoting.
    for (const bool quoteAllText : {false, true}) {
        const store::ExchangeImport saved = store::readExchangeTable(asSpreadsheetSaves(table, quoteAllText));
        FUZZ_CHECK(saved.ok());
        FUZZ_CHECK(saved.files == files);
    }
}

void checkTableComesBack(QByteArrayView table)
{
    const store::ExchangeImport imported = store::readExchangeTable(table);
    FUZZ_CHECK(imported.errors.size() <= (store::kFieldCount + 1) * store::kListedErrorLines);
    for (const store::ExchangeError& error : imported.errors)
        FUZZ_CHECK(core::exchangeErrorText(error).size() < 1000);

    const qint64 piece = 1 + (table.isEmpty() ? 0 : static_cast<unsigned char>(table.back()) % 13);
    ChunkyDevice device(table.toByteArray(), piece);
    Files files;
    const store::ExchangeErrors read = store::readExchangeTable(device, [&](int rowFile, QByteArrayView record) {
        FUZZ_CHECK(rowFile >= 0 && rowFile < store::kRowFileCount);
        files[size_t(rowFile)] += record;
        return true;
    });
    FUZZ_CHECK(read.unlistedLines == imported.unlistedLines);
    FUZZ_CHECK(read.errors.size() == imported.errors.size());
    for (qsizetype i = 0; i < read.errors.size(); ++i)
        FUZZ_CHECK(core::exchangeErrorText(read.errors[i]) == core::exchangeErrorText(imported.errors[i]));
    if (!imported.ok())
        return;
    FUZZ_CHECK(files == imported.files);
    const store::ExchangeImport again = store::readExchangeTable(exportOf(imported.files));
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.files == imported.files);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    checkFilesComeBack(input);
    checkTableComesBack(input);
    return 0;
}
