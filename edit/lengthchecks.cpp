// The length checks that guard every write of a card.

#include "window/mainwindow.h"

#include "store/recordform.h"
#include "text/cp932.h"

namespace window {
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
    {store::Field::Ay, u"字読み", 20},
    {store::Field::Saku, u"著作", 60},
}};
// clang-format on

} // namespace

// Measures all 22 box texts first, then goes through the checks in order:
// the first text that is too long, or that holds a character CP932 cannot
// store, is reported and refuses the write. Texts count as the boxes hold
// them, spaces and 備考's CR LF included.
bool MainWindow::runLengthChecks()
{
    struct Measure
    {
        qsizetype length;
        char32_t unencodable = 0;
    };
    std::array<Measure, store::kFieldCount> measures;
    for (size_t i = 0; i < kChecks.size(); ++i)
        measures[i].length = text::ansiByteLength(boxText(kChecks[i].field), &measures[i].unencodable);

    for (size_t i = 0; i < kChecks.size(); ++i) {
        const QString name = QString::fromUtf16(kChecks[i].name);
        QString message;
        if (measures[i].length < 0)
            message = QStringLiteral("%1に保存できない文字「%2」があります。")
                          .arg(name, QString::fromUcs4(&measures[i].unencodable, 1));
        else if (measures[i].length > kChecks[i].limit)
            message = name + QStringLiteral("が長過ぎます。");
        if (!message.isEmpty()) {
            inform(QStringLiteral("エラー"), message, QMessageBox::Warning);
            return false;
        }
    }
    return true;
}

// The record form of the card, or nothing when the checks refuse it. A card
// that passes always has a form: every limit lies within its field.
std::optional<QByteArray> MainWindow::checkedCardForm()
{
    if (!runLengthChecks())
        return std::nullopt;
    return store::buildRecordForm(card());
}

} // namespace window
