/*
 * Generates the benchmark's ten row files so that every run and machine gets the same bytes. A
 * splitmix64 generator with a fixed seed draws each field of each person from fixed word lists.
 * generateDataset walks the row files in order and draws recordsPerFile persons for each from that
 * one shared generator. It plants the rare name late in the last file and the middle name in the
 * middle of か.txt, counts the そう readings of すそ.txt, and turns every record into its fixed-size
 * form before writing. Every draw advances the same state, so adding, removing or reordering a
 * draw anywhere changes every later record.
 */
#include "bench/dataset.h"

#include "bench/failure.h"

#include "store/readingroute.h"
#include "store/personrecord.h"
#include "store/recordform.h"
#include "store/rowfiles.h"
#include "text/cp932.h"

#include <QFile>

namespace bench {
namespace {

using store::Field;

// splitmix64: small, and the same sequence on every compiler and library,
// which std::uniform_int_distribution does not promise.
class Random
{
public:
    // The whole state is one 64-bit value, so two generators built with the same seed give the
    // same sequence.
    explicit Random(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        // Each call advances the state by a fixed increment and mixes only the returned copy
        // through two multiply and xor-shift rounds, so the state itself moves in equal steps.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Maps a draw into 0 to n-1 by remainder, so n must be positive. For example, below(3) on a
    // draw of 10 returns 1.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
    // True for about p draws in 100: percent(10) holds when below(100) gives 0 through 9, and
    // percent(0) never holds.
    bool percent(int p) { return below(100) < p; }

    // The array is taken by reference so that N is its length, and each element is equally likely,
    // including the empty entries some lists hold to leave a field blank on some draws.
    template <size_t N> QString pick(const char16_t* const (&items)[N])
    {
        return QString::fromUtf16(items[below(static_cast<int>(N))]);
    }
    // One character of a string of candidates.
    QChar pickChar(const char16_t* chars)
    {
        // The candidate string is converted again on each call and indexed by UTF-16 code unit,
        // which matches one character per unit for the kana and kanji of these lists.
        const QString s = QString::fromUtf16(chars);
        return s[below(static_cast<int>(s.size()))];
    }

private:
    quint64 m_state;
};

// Characters and words of the period. None of them holds a character of the
// rare name below, so that name occurs once and nowhere else.
constexpr const char16_t* kSurnames[] = {
    u"曹", u"劉", u"孫", u"袁", u"董", u"呂", u"張", u"関", u"趙", u"馬", u"黄", u"魏", u"夏", u"荀", u"郭",
    u"程", u"周", u"魯", u"陸", u"甘", u"徐", u"許", u"典", u"于", u"楽", u"李", u"王", u"陳", u"楊", u"韓",
    u"蔡", u"鍾", u"賈", u"華", u"法", u"姜", u"費", u"孔", u"顔", u"荘", u"管", u"范", u"伍", u"項", u"蕭",
};
// Drawn for about one name in ten in place of a one-character surname; see personName.
constexpr const char16_t* kCompoundSurnames[] = {u"諸葛", u"司馬", u"夏侯", u"公孫", u"皇甫", u"太史", u"欧陽"};
// One string of candidates rather than an array: pickChar takes a single character of it, and
// givenName puts one or two such characters together.
constexpr const char16_t* kGivenChars = u"操備権紹卓布飛羽雲超忠延亮懿惇淵彧嘉昱瑜粛遜寧慈晃禁進攸佗統正維允充"
                                        u"表璋堅策植丕叡芳髦奐雄玄徳孟文武伯仲叔季元景明興平安康寿良勝信義礼智";
// The two empty entries leave the cause blank on about two draws in nine.
constexpr const char16_t* kCauses[] = {u"病死", u"戦死", u"刑死", u"自害", u"暗殺", u"老衰", u"毒殺", u"", u""};
constexpr const char16_t* kProvinces[] = {u"冀州", u"豫州", u"徐州", u"荊州", u"益州", u"涼州", u"幽州",
                                          u"并州", u"青州", u"揚州", u"交州", u"司隷", u""};
constexpr const char16_t* kPlaces[] = {
    u"沛国",       u"范陽郡",     u"呉郡富春",   u"琅邪郡陽都", u"南陽郡宛県", u"潁川郡潁陰", u"汝南郡汝陽",
    u"河東郡解県", u"常山郡真定", u"扶風郡茂陵", u"陳留郡",     u"会稽郡山陰", u"",           u""};
constexpr const char16_t* kRelations[] = {u"家臣", u"盟友", u"宿敵", u"義兄弟", u"師", u"弟子", u"同郷", u""};
constexpr const char16_t* kLords[] = {u"魏",     u"呉",   u"蜀",   u"後漢", u"晋",   u"袁紹", u"劉表",
                                      u"公孫度", u"董卓", u"呂布", u"劉璋", u"張魯", u"馬騰"};
constexpr const char16_t* kOffices[] = {u"丞相", u"大将軍", u"車騎将軍", u"驃騎将軍", u"衛将軍", u"太尉",
                                        u"司徒", u"司空",   u"尚書令",   u"侍中",     u"太守",   u"刺史",
                                        u"都督", u"校尉",   u"中郎将",   u"軍師",     u"従事",   u"主簿"};
constexpr const char16_t* kTitles[] = {u"武侯", u"忠侯", u"壮侯", u"景侯", u"桓侯", u"貞侯", u"文侯", u"烈侯"};
constexpr const char16_t* kKinds[] = {u"武将", u"文官", u"君主", u"皇族", u"女性", u"隠者"};
constexpr const char16_t* kWorks[] = {u"兵法書（十三篇）", u"詩文集",     u"論語注",           u"典論",
                                      u"孫子注",           u"文章叢談",   u"上奏文（出師表）", u"楽府詩",
                                      u"史書（未完）",     u"易経の注釈", u"書簡集二巻"};
constexpr const char16_t* kNoteSentences[] = {u"若くして才名を知られた。",
                                              u"赤壁の戦いに参加した。",
                                              u"兵法に通じ、多くの戦功を立てた。",
                                              u"晩年は故郷に隠棲した。",
                                              u"清廉で知られ、民に慕われた。",
                                              u"政務に優れ、法令を整えた。",
                                              u"弓馬の術に長じた。",
                                              u"讒言により左遷された。",
                                              u"病を得て陣中に没した。",
                                              u"主君の死後も節を曲げなかった。",
                                              u"諸将と不和であった。",
                                              u"屯田を開き兵糧を蓄えた。",
                                              u"詩文を好み、多くの作を残した。",
                                              u"一族は後に滅ぼされた。",
                                              u"正史に伝がある。"};
constexpr const char16_t* kGaiji[] = {u"名の第二字は異体字", u"字の一字は外字", u"姓は別字で記す"};
constexpr const char16_t* kYears[] = {u"155", u"161",  u"181",  u"190", u"207",  u"220",
                                      u"234", u"-551", u"-479", u"?",   u"不明", u"184?"};

// First kana of a reading for each row file, in row-file order.
constexpr const char16_t* kFirstKana[store::kRowFileCount] = {
    u"あいうえお",       u"かが",        u"きぎくぐけげこご",       u"さざしじ",
    u"すずせぜそぞ",     u"ただち",      u"つづてでとどなにぬねの", u"はばぱひびぴふぶぷへべぺほぼ",
    u"まみむめもやゆよ", u"らりるれろわ"};
// Appended after the first kana; with the empty ending the first syllable is one kana, for example
// "か", and with "ん" it is "かん".
constexpr const char16_t* kFirstSyllableEnds[] = {u"", u"う", u"ん", u"い", u"く", u"つ"};
// All hiragana, appended after the first syllable, so a reading keeps the first kana that
// firstSyllable drew, and the route check in generateDataset holds it to its row.
constexpr const char16_t* kSyllables[] = {u"う",   u"ん",   u"い",   u"こう", u"そう", u"しょう", u"りょう", u"ちゅう",
                                          u"かん", u"けん", u"ほう", u"よう", u"じ",   u"き",     u"ひ",     u"ぶ",
                                          u"ぎ",   u"たく", u"えい", u"ゆう", u"しん", u"せい",   u"とう",   u"ばい"};

// Planted once, in the last row file; its reading begins with ら, one of the last row's first kana,
// so it passes the route check there.
const QString kRareName = QStringLiteral("鄧艾");
const QString kRareReading = QStringLiteral("らんがい");
// Of characters no other generated name holds either.
const QString kMiddleName = QStringLiteral("虞翻");

// Draws length characters one by one, each independent of the others; a length of 0 gives an empty
// string.
QString givenName(Random& rng, int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(rng.pickChar(kGivenChars));
    return s;
}

// A first syllable whose kana files the person under row.
QString firstSyllable(Random& rng, int row)
{
    // One kana from that row's list followed by one ending; for row 1 the kana is か or が, so the
    // result is, say, "がう".
    return rng.pickChar(kFirstKana[row]) + rng.pick(kFirstSyllableEnds);
}

QString personName(Random& rng)
{
    // A compound surname comes up in about one name in ten, and the given name has one character
    // in about seven names in ten and two otherwise.
    const QString surname = rng.percent(10) ? rng.pick(kCompoundSurnames) : rng.pick(kSurnames);
    return surname + givenName(rng, rng.percent(70) ? 1 : 2);
}

// Hiragana only, at most maxChars characters, beginning with start.
QString reading(Random& rng, const QString& start, int maxChars)
{
    // Appends one to three syllables but stops at the first one that would take the length past
    // maxChars, so start may come back alone, though start itself is never cut. Example: "そう" with
    // a limit of 15, then "しょう" and "き", gives "そうしょうき".
    QString s = start;
    const int more = 1 + rng.below(3);
    for (int i = 0; i < more; ++i) {
        const QString next = rng.pick(kSyllables);
        if (s.size() + next.size() > maxChars)
            break;
        s += next;
    }
    return s;
}

// Sentences up to a drawn byte length; some separated by a line break.
QString note(Random& rng)
{
    // About one note in five is left empty.
    if (rng.percent(20))
        return {};
    // The budget counts CP932 bytes, measured with text::ansiByteLength, and lies between 10 and
    // 200.
    const qsizetype budget = 10 + rng.below(191);
    QString s;
    // At most 20 sentences are tried; the loop ends at the first one that would pass the budget,
    // so a budget smaller than the first sentence drawn leaves the note empty.
    for (int guard = 0; guard < 20; ++guard) {
        const QString sentence = rng.pick(kNoteSentences);
        // About three joins in ten put a CRLF between two sentences, and those two bytes count
        // against the budget with the sentence that follows them.
        const QString joined =
            s.isEmpty() ? sentence : s + (rng.percent(30) ? QStringLiteral("\r\n") : QString()) + sentence;
        if (text::ansiByteLength(joined) > budget)
            break;
        s = joined;
    }
    return s;
}

// Fills one record, with draws in a fixed order. Only Field::Yomi is tied to row; the AzanaYomi
// reading starts in a row drawn on its own, since only Yomi decides the file.
store::PersonRecord person(Random& rng, int row)
{
    store::PersonRecord r;
    const QString name = personName(rng);
    r[Field::Namae] = name;
    // The 字 and its reading come together, in about six records in ten; otherwise both are left
    // unset.
    if (rng.percent(60)) {
        r[Field::Azana] = givenName(rng, 2);
        r[Field::AzanaYomi] = reading(rng, firstSyllable(rng, rng.below(store::kRowFileCount)), 10);
    }
    if (rng.percent(80))
        r[Field::Seinen] = rng.pick(kYears);
    if (rng.percent(85))
        r[Field::Botunen] = rng.pick(kYears);
    r[Field::Siin] = rng.pick(kCauses);
    r[Field::Syu] = rng.pick(kProvinces);
    r[Field::Gun] = rng.pick(kPlaces);
    if (rng.percent(40))
        r[Field::Ketuen] = personName(rng) + (rng.percent(50) ? QStringLiteral("の子") : QStringLiteral("の弟"));
    r[Field::Kankei] = rng.pick(kRelations);
    // One to three of the Sikan fields are filled, always from Sikan1 on; the Kani fields get zero
    // to three the same way.
    const Field lords[] = {Field::Sikan1, Field::Sikan2, Field::Sikan3};
    const int lordCount = 1 + rng.below(3);
    for (int i = 0; i < lordCount; ++i)
        r[lords[i]] = rng.pick(kLords);
    const Field offices[] = {Field::Kani1, Field::Kani2, Field::Kani3};
    const int officeCount = rng.below(4);
    for (int i = 0; i < officeCount; ++i)
        r[offices[i]] = rng.pick(kOffices);
    if (rng.percent(50))
        r[Field::Sigo] = rng.pick(kTitles);
    r[Field::Bikou] = note(rng);
    r[Field::Kubun] = rng.pick(kKinds);
    // Drawn from row, up to 15 characters against AzanaYomi's 10, and checked against row in
    // generateDataset.
    r[Field::Yomi] = reading(rng, firstSyllable(rng, row), 15);
    // Only about three records in a hundred carry a Gaiji note.
    if (rng.percent(3))
        r[Field::Gaiji] = rng.pick(kGaiji);
    if (rng.percent(25))
        r[Field::Saku] = rng.pick(kWorks);
    return r;
}

} // namespace

Dataset generateDataset(const QDir& dir, int recordsPerFile)
{
    Dataset data;
    data.dir = dir;
    data.recordsPerFile = recordsPerFile;
    data.rareName = kRareName;
    data.middleName = kMiddleName;
    // The prefix figure 3 searches for; souReadings below counts the readings that begin with it.
    const QString sou = QStringLiteral("そう");
    // Row 4's first kana include そ, so a reading that begins with そう still routes to this file.
    const int soRow = 4; // すそ.txt
    const int lastRow = store::kRowFileCount - 1;
    const int kaRow = 1; // か.txt

    // A fixed seed: the files depend only on it and on recordsPerFile.
    Random rng(0x56454C554E4B41ULL);
    for (int row = 0; row < store::kRowFileCount; ++row) {
        QByteArray bytes;
        // Each record form is store::kRecordSize bytes long, so the file comes to exactly
        // recordsPerFile times that.
        bytes.reserve(qsizetype(recordsPerFile) * store::kRecordSize);
        for (int i = 0; i < recordsPerFile; ++i) {
            store::PersonRecord r = person(rng, row);
            // About one record in five in すそ.txt is given a reading that begins with そう, so figure
            // 3 has many to find; other drawn readings can begin with そう too, which is why the
            // count is taken below rather than here.
            if (row == soRow && rng.percent(20))
                r[Field::Yomi] = reading(rng, sou, 15);
            // Record index recordsPerFile * 3 / 4 of the last file; for 32,767 records that is
            // 98,301 / 4, or index 24,575. Its reading is replaced as well, so the record still
            // routes to the last row.
            if (row == lastRow && i == recordsPerFile * 3 / 4) {
                r[Field::Namae] = kRareName;
                r[Field::Yomi] = kRareReading;
            }
            // Index recordsPerFile / 2 of か.txt, 16,383 for 32,767 records, the entry figure 5
            // selects; its drawn reading already routes to row 1.
            if (row == kaRow && i == recordsPerFile / 2)
                r[Field::Namae] = kMiddleName;
            // Ends the run if a reading would be filed under another row. fail throws rather than
            // exits, so the temporary folder is still removed.
            if (store::readingRoute(r[Field::Yomi]) != row)
                fail(QStringLiteral("reading %1 does not belong to row %2").arg(r[Field::Yomi]).arg(row));
            // Counted after the reading may have been replaced, so drawn and planted readings that
            // begin with そう are both in the count figure 3 checks against.
            if (row == soRow && r[Field::Yomi].startsWith(sou))
                ++data.souReadings;
            // buildRecordForm reports the field that did not fit through error, and the run ends
            // with that field's name.
            store::RecordFormError error{};
            const std::optional<QByteArray> form = store::buildRecordForm(r, &error);
            if (!form)
                fail(QStringLiteral("generated %1 does not fit its field")
                         .arg(QString::fromUtf16(store::fieldInfo(error.field).name)));
            bytes.append(*form);
        }
        // The file is written only once the whole row is built in memory; a short write counts as
        // a failure.
        QFile file(dir.filePath(store::rowFileName(row)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
        // Running totals over the ten files, printed in the table's header line.
        data.totalBytes += bytes.size();
        data.totalRecords += recordsPerFile;
    }
    return data;
}

} // namespace bench
