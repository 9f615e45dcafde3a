#include "cli/htmlpage.h"

#include "browse/cardtexts.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "core/datafolder.h"
#include "core/problem.h"
#include "store/legacynames.h"
#include "store/rowfiles.h"
#include "store/safefile.h"
#include "text/cp932.h"
#include "text/year.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace cli {

namespace {

using Said = core::Problem::Kind;
using Work = core::Problem::Work;

core::Problem problem(Said kind, const QString& fileName = {}, store::Fault fault = {})
{
    core::Problem p{kind, fileName, fault};
    p.work = Work::Html;
    return p;
}

// One of the page's own files, built into the program.
QByteArray pagePart(const char* name)
{
    QFile file(QStringLiteral(":/html/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The page's %s is not built into the program", name);
    return file.readAll();
}

QByteArray hexByte(uint byte)
{
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[(byte >> 4) & 0xF], digits[byte & 0xF]};
    return QByteArray(pair, 2);
}

// A text of the card as the page carries it (see pagePersonLine).
void appendText(QByteArray& out, const QString& text)
{
    const auto plain = [](char16_t c) {
        return c >= 0x20 && c != u'\\' && c != u'<' && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !QChar::isSurrogate(c);
    };
    if (std::all_of(text.cbegin(), text.cend(), [&](QChar c) { return plain(c.unicode()); })) {
        out += text.toUtf8();
        return;
    }
    QString run; // plain characters waiting to be written
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (plain(c)) {
            run += QChar(c);
            continue;
        }
        out += run.toUtf8();
        run.clear();
        if (c == u'\\') {
            out += "\\\\";
        } else if (c == u'<') {
            out += "\\l";
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += "\\n";
            ++i;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            if (text::isEscape(code))
                out += "\\x" + hexByte(uint(code - text::kEscapeBase));
            else
                out += text.sliced(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out += "\xEF\xBF\xBD"; // half a pair, which decoding never gives: U+FFFD
        } else {
            out += "\\c" + hexByte(c);
        }
    }
    out += run.toUtf8();
}

void appendNumber(QByteArray& out, const QString& year)
{
    if (const std::optional<double> number = text::yearNumber(year))
        out += QByteArray::number(*number, 'g', 15);
}

// The captions and the row buttons, the first two lines of the persons.
QByteArray captionLines()
{
    QByteArray lines;
    for (const QString& caption : cardCaptions())
        lines += caption.toUtf8() + '\t';
    lines += ageCaption().toUtf8() + '\n';
    for (int i = 0; i < store::kRowFileCount; ++i)
        lines += rowCaption(i).toUtf8() + (i + 1 < store::kRowFileCount ? '\t' : '\n');
    return lines;
}

// Text of the page's markup (the folder's name) that can become no markup.
QByteArray markupText(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray sourceHash(const QByteArray& source)
{
    return "'sha256-" + QCryptographicHash::hash(source, QCryptographicHash::Sha256).toBase64() + '\'';
}

// The page around the persons: what comes before them and what after.
struct PageFrame
{
    QByteArray before;
    QByteArray after;
};

PageFrame pageFrame(const QString& folder)
{
    const QByteArray style = pagePart("page.css");
    const QByteArray script = pagePart("page.js");
    // Nothing but the page's own script and style runs or loads: no
    // request leaves the file, whatever the persons hold.
    const QByteArray policy = "default-src 'none'; script-src " + sourceHash(script) + "; style-src " +
                              sourceHash(style) + "; img-src data: blob:; base-uri 'none'; form-action 'none'";
    const QByteArray page = pagePart("page.html");
    const QByteArray persons = "@@PERSONS@@";
    const qsizetype at = page.indexOf(persons);
    PageFrame frame{page.first(at), page.sliced(at + persons.size())};
    frame.before.replace("@@POLICY@@", policy);
    frame.before.replace("@@STYLE@@", style);
    frame.after.replace("@@SCRIPT@@", script);
    // Last, so that no folder's name can stand for a part of the page.
    const QString name = QFileInfo(folder).fileName();
    frame.before.replace("@@FOLDER@@", markupText(name.isEmpty() ? folder : name));
    return frame;
}

// The person lines of a block of records. Bytes after the last whole record
// read as a record completed with zero bytes, as the window reads them.
QByteArray personLines(QByteArrayView records)
{
    QByteArray lines;
    for (qsizetype at = 0; at < records.size(); at += store::kRecordSize) {
        const QByteArrayView record = records.sliced(at, std::min<qsizetype>(store::kRecordSize, records.size() - at));
        if (record.size() == store::kRecordSize) {
            lines += pagePersonLine(record);
        } else {
            QByteArray whole = record.toByteArray();
            whole.resize(store::kRecordSize, '\0');
            lines += pagePersonLine(whole);
        }
    }
    return lines;
}

} // namespace

const std::array<QString, store::kFieldCount>& cardCaptions()
{
    static const std::array<QString, store::kFieldCount> captions{
        QStringLiteral("名　前"), QStringLiteral("字"),         QStringLiteral("生　年"), QStringLiteral("没　年"),
        QStringLiteral("死　因"), QStringLiteral("出身州"),     QStringLiteral("出身地"), QStringLiteral("血　縁"),
        QStringLiteral("関　係"), QStringLiteral("仕官先"),     QStringLiteral("仕官先"), QStringLiteral("仕官先"),
        QStringLiteral("官　位"), QStringLiteral("官　位"),     QStringLiteral("官　位"), QStringLiteral("諡"),
        QStringLiteral("備　考"), QStringLiteral("区分"),       QStringLiteral("読み"),   QStringLiteral("外　字"),
        QStringLiteral("字読み"), QStringLiteral("著作・作品"),
    };
    return captions;
}

QString ageCaption()
{
    return QStringLiteral("享　年");
}

QByteArray pagePersonLine(QByteArrayView record)
{
    using store::Field;
    const store::PersonRecord card = browse::cardTexts(record, browse::ShownFrom::NameList);
    QByteArray line;
    line.reserve(256);
    appendText(line, browse::ageText(card[Field::Seinen], card[Field::Botunen]));
    line += '\t';
    appendNumber(line, card[Field::Seinen]);
    line += '\t';
    appendNumber(line, card[Field::Botunen]);
    for (const store::FieldInfo& info : store::kFields) {
        line += '\t';
        appendText(line, card[info.field]);
    }
    line += '\n';
    return line;
}

int runHtml(const QString& given, const QString& output, const QDir& current, QIODevice& standardOutput,
            core::Messages& messages)
{
    const std::optional<QDir> folder = folderToWriteOut(given, current, Work::Html, messages);
    if (!folder)
        return 1;
    const QDir& dir = *folder;

    // A page written to a file appears whole or not at all: it is written
    // beside it and takes its name when complete.
    const bool toFile = !output.isEmpty() && output != u"-";
    const QString outputPath = toFile ? current.absoluteFilePath(output) : QString();
    // Synced, and the folder synced after the rename, like a row file.
    store::ReplacementFile file(outputPath);
    store::Fault fault;
    // A page never takes the place of a row file or another of a data folder's own files.
    const QFileInfo target(outputPath);
    if (toFile && store::isOwnFileName(target.fileName()) && core::isDataFolder(QDir(target.absolutePath()))) {
        messages.tell(problem(Said::OutputIsOwnFile, outputPath));
        return 1;
    }
    if (toFile) {
        if (QFileInfo(outputPath).isDir())
            fault = store::Fault::system(EISDIR);
        else if (!file.open(&fault) && fault.isNone())
            fault = store::Fault::system(EIO);
        if (!fault.isNone()) {
            messages.tell(problem(Said::OutputUnopenable, outputPath, fault));
            return 1;
        }
    }
    QIODevice& out = toFile ? static_cast<QIODevice&>(file.device()) : standardOutput;
    auto writeFailed = [&] {
        messages.tell(problem(Said::OutputFailed, outputPath, fault));
        return 1;
    };
    // A row file that cannot be read: the file, when there is one, is left as it was.
    auto unreadable = [&](int rowFile) {
        core::Problem p = problem(Said::Unreadable, store::rowFileName(rowFile), fault);
        if (toFile)
            p.names = QStringList{outputPath};
        messages.tell(p);
        return 1;
    };

    const PageFrame frame = pageFrame(dir.path());
    if (!store::writeAll(out, frame.before, &fault) || !store::writeAll(out, captionLines(), &fault))
        return writeFailed();
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (store::rowFileNames(dir, i) == store::RowFileNames::None)
            continue; // the window would create it empty: no persons
        QFile rowFile;
        if (!store::openRegularFile(rowFile, store::rowFileNativePath(dir, i), QIODevice::ReadOnly, false, &fault))
            return unreadable(i);
        if (!store::writeAll(out, "=" + QByteArray::number(i) + '\n', &fault))
            return writeFailed();
        switch (copyRowFile(rowFile, out, personLines, &fault)) {
        case Copy::Done:
            break;
        case Copy::ReadFailed:
            return unreadable(i);
        case Copy::WriteFailed:
            return writeFailed();
        }
    }
    if (!store::writeAll(out, frame.after, &fault))
        return writeFailed();
    if (toFile && !file.commit(&fault)) {
        // Renamed into place, but the folder could not be synced after it.
        if (file.replaced()) {
            messages.tell(problem(Said::NotSynced, outputPath, fault));
            return 1;
        }
        return writeFailed();
    }
    return 0;
}

} // namespace cli
