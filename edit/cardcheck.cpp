// The checks that guard every write of a card, and the bytes it is written as.

#include "edit/cardcheck.h"

#include "store/recordform.h"
#include "text/cp932.h"

namespace edit {
namespace {

// One row of the checks: the field, the name its messages use (full-width
// digits in the six numbered ones) and the most CP932 bytes it may take.
// 血縁 and 諡号 are held to 10 bytes although their fields hold 20; 著作 to
// the 60 bytes before the record's line break.
struct LengthCheck
{
    store::Field field;
    const char16_t* name;
    qsizetype limit;
};

// clang-format off
constexpr std::array<LengthCheck, store::kFieldCount> kChecks{{
    {store::Field::Namae, u"名前", 20},
    {store::Field::Azana, u"字", 10},
    {store::Field::Seinen, u"生年", 8},
    {store::Field::Botunen, u"没年", 8},
    {store::Field::Siin, u"死因", 10},
    {store::Field::Syu, u"出身州", 10},
    {store::Field::Gun, u"出身地", 20},
    {store::Field::Ketuen, u"血縁", 10},
    {store::Field::Kankei, u"関係", 10},
    {store::Field::Sikan1, u"仕官１", 20},
    {store::Field::Sikan2, u"仕官２", 20},
    {store::Field::Sikan3, u"仕官３", 20},
    {store::Field::Kani1, u"官位１", 20},
    {store::Field::Kani2, u"官位２", 20},
    {store::Field::Kani3, u"官位３", 20},
    {store::Field::Sigo, u"諡号", 10},
    {store::Field::Bikou, u"備考", 200},
    {store::Field::Kubun, u"区分", 10},
    {store::Field::Yomi, u"読み", 30},
    {store::Field::Gaiji, u"外字", 40},
    {store::Field::AzanaYomi, u"字読み", 20},
    {store::Field::Saku, u"著作", 60},
}};
// clang-format on

const LengthCheck& checkOf(store::Field field)
{
    for (const LengthCheck& check : kChecks) {
        if (check.field == field)
            return check;
    }
    Q_UNREACHABLE();
}

} // namespace

QString fieldLabel(store::Field field)
{
    return QString::fromUtf16(checkOf(field).name);
}

// All the texts are measured first, then compared in the order of the checks.
std::optional<CardProblem> checkCard(const Card& card)
{
    struct Measure
    {
        qsizetype length = 0;
        char32_t unencodable = 0;
    };
    std::array<Measure, store::kFieldCount> measures;
    for (size_t i = 0; i < kChecks.size(); ++i) {
        const store::Field field = kChecks[i].field;
        if (!card.unchanged[static_cast<size_t>(field)])
            measures[i].length = text::ansiByteLength(card.texts[field], &measures[i].unencodable);
    }
    for (size_t i = 0; i < kChecks.size(); ++i) {
        if (measures[i].length < 0)
            return CardProblem{kChecks[i].field, measures[i].unencodable};
        if (measures[i].length > kChecks[i].limit)
            return CardProblem{kChecks[i].field};
    }
    return std::nullopt;
}

std::optional<QByteArray> cardForm(const Card& card, QByteArrayView original)
{
    store::PersonRecord edited = card.texts;
    for (const store::FieldInfo& info : store::kFields) {
        if (card.unchanged[static_cast<size_t>(info.field)])
            edited[info.field].clear();
    }
    std::optional<QByteArray> form = store::buildRecordForm(edited);
    if (!form)
        return std::nullopt;
    for (const store::FieldInfo& info : store::kFields) {
        if (card.unchanged[static_cast<size_t>(info.field)] && original.size() == store::kRecordSize)
            form->replace(info.offset, info.width, original.sliced(info.offset, info.width));
    }
    return form;
}

} // namespace edit
