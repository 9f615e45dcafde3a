/*
 * Holds the window's whole design as compile-time tables: rectangles are written in twips and
 * turned into pixels by px() and rect(), and colours are kept as BGR numbers until colour() makes
 * them QColors. MainWindow::buildControls walks kLabels, kBoxes and the button constants to build
 * the controls. It uses boxName() to tie each box to its store::Field. The order of kBoxes is the
 * Tab order, and the order of kRowButtons is the row-file index each button passes to its handler.
 */
#pragma once

#include "store/personrecord.h"

#include <QColor>
#include <QRect>

#include <array>

// The window's design: positions and sizes in twips (15 to the pixel),
// colours as 0x00BBGGRR, fonts in points.
namespace window::layout {

// 1440 twips to the inch at 96 pixels to the inch gives 15 twips to the pixel.
constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips)
{
    // Rounds to the nearest pixel by adding half a pixel, 7 twips, before the integer division:
    // 420 twips gives 427 / 15 = 28, and 1455 gives 1462 / 15 = 97.
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

constexpr QRect rect(int left, int top, int width, int height)
{
    // Each of the four values is rounded separately, so a right edge can land a pixel away from
    // the rounded left + width: left 3120 gives 208 and width 1455 gives 97.
    return QRect(px(left), px(top), px(width), px(height));
}

inline QColor colour(quint32 bgr)
{
    // Red is the low byte and the top byte is ignored: kLightBlue 0x00FFC0C0 gives red 0xC0, green
    // 0xC0, blue 0xFF.
    return QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
}

// Each value is in the 0x00BBGGRR form and becomes a QColor only through colour().
constexpr quint32 kDarkGrey = 0x00404040;
constexpr quint32 kLightGrey = 0x00E0E0E0;
constexpr quint32 kLightBlue = 0x00FFC0C0;
constexpr quint32 kLightGreen = 0x00C0FFC0;
constexpr quint32 kPaleKhaki = 0x00C0DFDF;
constexpr quint32 kPaleCream = 0x00C0EFFF;
constexpr quint32 kPalePeach = 0x00C0E0FF;
constexpr quint32 kTeal = 0x00808000;

// 11535 by 7710 twips comes to 769 by 514 pixels, the fixed size of the canvas.
constexpr QSize kClientSize(px(11535), px(7710));
constexpr QPoint kClientPosition(px(195), px(930));

// fontOf in MainWindow maps Mincho to kMincho and every other value to kGothic.
enum class Family { Mincho, Gothic };

struct Box
{
    // Compared with boxName() of each field, and with the names bikou, seinen, botunen and
    // kyounen, which MainWindow treats specially.
    const char* name;
    QRect geometry;
    Family family;
    // Size in points, handed to windowFont, which turns it into pixels at 96 dots per inch.
    double points;
};

// The 23 boxes of the card, in tab order (kyounen, which Tab skips, last).
constexpr std::array<Box, 23> kBoxes{{
    {"namae", rect(720, 1440, 2295, 420), Family::Mincho, 14.25},
    {"yomi", rect(720, 960, 2295, 300), Family::Mincho, 9.75},
    {"azana", rect(3120, 1440, 1455, 420), Family::Mincho, 14.25},
    {"ay", rect(3120, 960, 1455, 300), Family::Mincho, 9.75},
    {"kubun", rect(720, 120, 495, 420), Family::Gothic, 12},
    {"gaiji", rect(4680, 1440, 2775, 420), Family::Mincho, 9.75},
    {"seinen", rect(720, 2280, 975, 300), Family::Gothic, 9.75},
    {"botunen", rect(720, 3000, 975, 300), Family::Mincho, 9.75},
    {"siin", rect(3240, 3000, 975, 300), Family::Mincho, 9.75},
    {"syu", rect(1920, 2280, 1095, 300), Family::Mincho, 9.75},
    {"gun", rect(3240, 2280, 2295, 345), Family::Mincho, 9.75},
    {"sigo", rect(4440, 3000, 1335, 300), Family::Mincho, 9.75},
    {"ketuen", rect(720, 3720, 1695, 300), Family::Mincho, 9.75},
    {"kankei", rect(2640, 3720, 975, 300), Family::Mincho, 9.75},
    {"sikan1", rect(720, 4440, 2295, 345), Family::Mincho, 9.75},
    {"sikan2", rect(3120, 4440, 2295, 300), Family::Mincho, 9.75},
    {"sikan3", rect(5520, 4440, 2295, 345), Family::Mincho, 9.75},
    {"kani1", rect(720, 5160, 2295, 300), Family::Mincho, 9.75},
    {"kani2", rect(3120, 5160, 2295, 300), Family::Mincho, 9.75},
    {"kani3", rect(5520, 5160, 2295, 300), Family::Mincho, 9.75},
    {"bikou", rect(720, 5880, 7095, 780), Family::Mincho, 9.75},
    {"saku", rect(720, 7080, 7095, 420), Family::Mincho, 9.75},
    {"kyounen", rect(1920, 3000, 975, 300), Family::Gothic, 9.75},
}};

// The box that shows each field, by field.
constexpr std::array<const char*, store::kFieldCount> kFieldBoxes{{
    "namae",  "azana", "seinen", "botunen", "siin", "syu",   "gun",   "ketuen", "kankei", "sikan1", "sikan2",
    "sikan3", "kani1", "kani2",  "kani3",   "sigo", "bikou", "kubun", "yomi",   "gaiji",  "ay",     "saku",
}};

// Indexes by the enum's value, so kFieldBoxes must list the boxes in the order of store::Field's
// values. kFieldCount fixes its length.
constexpr const char* boxName(store::Field field)
{
    return kFieldBoxes[static_cast<size_t>(field)];
}

struct Label
{
    const char* name;
    // A UTF-16 literal, made into a QString with QString::fromUtf16.
    const char16_t* caption;
    QRect geometry;
};

// 375 twips, that is 25 pixels, shared by every label.
constexpr int kLabelHeight = 375;

// MainWindow creates these before the boxes, so a box that overlaps a label is drawn above it.
constexpr std::array<Label, 16> kLabels{{
    {"label1(0)", u"名　前", rect(1080, 720, 1455, kLabelHeight)},
    {"label1(1)", u"字", rect(3000, 720, 1695, kLabelHeight)},
    {"label1(2)", u"外　字", rect(5280, 1200, 1455, kLabelHeight)},
    {"label1(4)", u"生　年", rect(480, 2040, 1455, kLabelHeight)},
    {"label1(5)", u"出身州", rect(1680, 2040, 1575, kLabelHeight)},
    {"label1(6)", u"出身地", rect(3600, 2040, 1575, kLabelHeight)},
    {"label1(7)", u"没　年", rect(480, 2760, 1455, kLabelHeight)},
    {"label1(8)", u"死　因", rect(3000, 2760, 1455, kLabelHeight)},
    {"label1(9)", u"諡", rect(4440, 2760, 1335, kLabelHeight)},
    {"label1(10)", u"血　縁", rect(840, 3480, 1455, kLabelHeight)},
    {"label1(11)", u"関　係", rect(2400, 3480, 1455, kLabelHeight)},
    {"label1(12)", u"仕官先", rect(1200, 4200, 1455, kLabelHeight)},
    {"label1(13)", u"官　位", rect(1200, 4920, 1455, kLabelHeight)},
    {"label1(14)", u"備　考", rect(1200, 5640, 1455, kLabelHeight)},
    {"label1(15)", u"著作・作品", rect(1200, 6840, 1455, kLabelHeight)},
    {"label1(16)", u"享　年", rect(1680, 2760, 1455, kLabelHeight)},
}};

struct Button
{
    const char* name;
    const char16_t* caption;
    QRect geometry;
    // In 0x00BBGGRR form. MainWindow uses it as the background and a darker shade of it as the
    // border.
    quint32 colour;
    // Every button's font is Gothic, so only the size is kept here.
    double points;
};

// The row buttons, in the order of the row files they make current.
constexpr std::array<Button, 10> kRowButtons{{
    {"Command2", u"あお", rect(9840, 720, 615, 615), kPaleKhaki, 11.25},
    {"Command3", u"か", rect(10440, 720, 615, 615), kPaleKhaki, 11.25},
    {"Command4", u"きこ", rect(9840, 1320, 615, 615), kPaleKhaki, 11.25},
    {"Command5", u"さし", rect(10440, 1320, 615, 615), kPaleKhaki, 11.25},
    {"Command6", u"すそ", rect(9840, 1920, 615, 615), kPaleKhaki, 11.25},
    {"Command7", u"たち", rect(10440, 1920, 615, 615), kPaleKhaki, 11.25},
    {"Command8", u"つの", rect(9840, 2520, 615, 615), kPaleKhaki, 11.25},
    {"Command9", u"はほ", rect(10440, 2520, 615, 615), kPaleKhaki, 11.25},
    {"Command10", u"まよ", rect(9840, 3120, 615, 615), kPaleKhaki, 11.25},
    {"Command11", u"らわ", rect(10440, 3120, 615, 615), kPaleKhaki, 9},
}};

constexpr Button kNewButton{"Command14", u"新規", rect(9720, 3960, 735, 495), kLightBlue, 9};
constexpr Button kRegisterButton{"Command15", u"登録", rect(10560, 3960, 735, 495), kLightBlue, 9};
constexpr Button kOverwriteButton{"Command1", u"上書", rect(9720, 4680, 735, 495), kLightBlue, 9};
constexpr Button kDeleteButton{"Command13", u"削除", rect(10560, 4680, 735, 495), kLightBlue, 9};
// The caption is empty because MainWindow gives this button an icon instead.
constexpr Button kSearchButton{"Command12", u"", rect(10080, 5520, 735, 495), kLightGreen, 9};

// kNameList and kResultList share an origin. The result list, 4380 twips (292 pixels) tall against
// 6540 (436), covers the top of the name list whenever it is shown.
constexpr QRect kNameList = rect(7920, 360, 1575, 6540);
constexpr QRect kResultList = rect(7920, 360, 1575, 4380);
// Painted teal by the canvas. kSearchBox and kSearchPrompt, from 9720 to 11175 across, lie inside
// its 9600 to 11295.
constexpr QRect kSearchPanel = rect(9600, 5400, 1695, 1575);
constexpr QRect kSearchBox = rect(9720, 6120, 1455, 375);
constexpr QRect kSearchPrompt = rect(9720, 6600, 1455, 375);
// Runs across the top of the card from the window's corner.
constexpr QRect kNoticeBox = rect(0, 0, 7935, 375);

} // namespace window::layout
