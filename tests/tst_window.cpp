/*
 * Drives the main window through its real widgets and checks many parts of it: the layout, fonts
 * and colours, the menus, focus order, input-method and accessibility settings, the enabled state
 * of the editing buttons, the background colour saved in settei.txt, and the bitmap loader. Before
 * each test, init() supplies a fresh temporary folder and clears the dialog log. The test writes
 * row files into that folder, opens the window with openWindow, and then reads back widget state,
 * file bytes and the dialogs and beeps recorded in m_log. The helpers in the anonymous namespace
 * turn design units (twips, 0x00BBGGRR colours) into Qt values. They also fingerprint a file, so a
 * test can prove the window never wrote it.
 */
#include "core/settings.h"
#include "support/fsguard.h"
#include "support/windowfixture.h"
#include "window/app.h"
#include "window/canvas.h"
#include "window/layout.h"
#include "window/picture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Converts twips to pixels at 96 per inch (15 twips to a pixel), rounding to the nearest pixel:
// 720 gives 727/15 = 48, 8 gives 15/15 = 1 and 7 gives 14/15 = 0.
constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

// Each value is converted on its own; for example twips(720, 120, 495, 420) gives QRect(48, 8, 33,
// 28).
QRect twips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// Unpacks a 0x00BBGGRR value with red in the lowest byte: 0xFFC0C0 gives red 0xC0, green 0xC0 and
// blue 0xFF.
QColor bgr(quint32 v)
{
    return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF));
}

// A file's identity and last change: equal only when nothing wrote or replaced it.
QString fileStamp(const QString& path)
{
    // Combines the device, the inode and the modification time to the nanosecond, so both a write
    // in place and a replaced file alter the stamp. A failed stat, for example when there is no
    // file, yields a fixed marker instead.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1/%2/%3.%4").arg(st.st_dev).arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// Sets the time of a file's last change an hour back, so that any write shows.
bool backdate(const QString& path)
{
    // The file is opened only to give setFileTime a handle; the result is false if either step
    // fails. Without the hour's gap, a rewrite landing in the same timestamp tick as the test's
    // own write could leave the time unchanged.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

// Compared with QFontInfo::family(), which reports the font actually resolved, so a fallback font
// fails rather than passing on the requested name.
const QString mincho = QStringLiteral("IPAPMincho");
const QString gothic = QStringLiteral("IPAPGothic");

// Text typed into a box as an input method commits it, at the cursor.
void typeInto(QWidget* box, const QString& text)
{
    // Focus is set first so the box is the one an input method would commit to; the event goes
    // straight to it, with no preedit stage.
    box->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// The back colour the window paints behind its picture, and saves at the end.
qint32 backColour(const window::MainWindow& w)
{
    // Aborts the whole run when the central widget is not a Canvas, since there is then no colour
    // to read.
    const auto* canvas = qobject_cast<const window::Canvas*>(w.centralWidget());
    if (!canvas)
        qFatal("the window's client area is not its canvas");
    return canvas->backColour();
}

QString buttonStates(QWidget* w)
{
    // One character per button, in the order of the captions 上書, 登録, 削除, 新規; '1' means enabled, so
    // "1011" is every button but 登録.
    QString s;
    for (const char* name : {"Command1", "Command15", "Command13", "Command14"})
        s += child<QPushButton>(w, name)->isEnabled() ? u'1' : u'0';
    return s;
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void layout_data();
    void layout();
    void labels();
    void windowFrame();
    void menuBar();
    void tabOrder();
    void inputMethod();
    void accessibleNames();
    void editingStatesByClicks();
    void settings_data();
    void settings();
    void closeBoxAndEndWriteTheSame();
    void unwritableSettingsStillEnds();
    void unreadableSettingsAreLeftAlone_data();
    void unreadableSettingsAreLeftAlone();
    void failedColourWriteIsToldOnce();
    void noticeBox();
    void deleteQuestionKeepsThePersonOnEnter();
    void typedCardAsksBeforeGivingWay_data();
    void typedCardAsksBeforeGivingWay();
    void writtenCardGivesWayUnasked_data();
    void writtenCardGivesWayUnasked();
    void keyboard();
    void japaneseButtons();
    void sampleCardsFitTheirBoxes();
    void backgroundShownInPlace();
    void otherBitmaps_data();
    void otherBitmaps();

private:
    // Replaced by init() before each test, so every test starts with an empty card folder;
    // replacing the pointer removes the previous folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Collects the dialogs and beeps the window produces, and supplies the queued answers; it is
    // cleared in init().
    DialogLog m_log;
};

void TestWindow::initTestCase()
{
    // Runs once before any test, so every window shares the same application-wide setup.
    window::setUpApplication(*qApp);
}

void TestWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_log.clear();
}

void TestWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<quint32>("colour"); // 0x00BBGGRR; 0 for none
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");

    // The expected look of one control; a null caption means its text is not checked.
    struct Row
    {
        const char* name;
        QRect geometry;
        const char16_t* caption;
        quint32 colour;
        QString family;
        double points;
        bool shown;
        bool enabled;
    };
    // The same 0x00BBGGRR form as the column; bgr() turns each into a QColor when checked.
    const quint32 grey = 0xE0E0E0, blue = 0xFFC0C0, green = 0xC0FFC0, khaki = 0xC0DFDF;
    // List2 shares List1's place and starts hidden, Text1 starts hidden, and the four editing
    // buttons start disabled.
    const Row rows[] = {
        {"kubun", twips(720, 120, 495, 420), u"", grey, gothic, 12, true, true},
        {"yomi", twips(720, 960, 2295, 300), u"", grey, mincho, 9.75, true, true},
        {"ay", twips(3120, 960, 1455, 300), u"", grey, mincho, 9.75, true, true},
        {"namae", twips(720, 1440, 2295, 420), u"", grey, mincho, 14.25, true, true},
        {"azana", twips(3120, 1440, 1455, 420), u"", grey, mincho, 14.25, true, true},
        {"gaiji", twips(4680, 1440, 2775, 420), u"", grey, mincho, 9.75, true, true},
        {"seinen", twips(720, 2280, 975, 300), u"", grey, gothic, 9.75, true, true},
        {"syu", twips(1920, 2280, 1095, 300), u"", grey, mincho, 9.75, true, true},
        {"gun", twips(3240, 2280, 2295, 345), u"", grey, mincho, 9.75, true, true},
        {"botunen", twips(720, 3000, 975, 300), u"", grey, mincho, 9.75, true, true},
        {"kyounen", twips(1920, 3000, 975, 300), u"", grey, gothic, 9.75, true, true},
        {"siin", twips(3240, 3000, 975, 300), u"", grey, mincho, 9.75, true, true},
        {"sigo", twips(4440, 3000, 1335, 300), u"", grey, mincho, 9.75, true, true},
        {"ketuen", twips(720, 3720, 1695, 300), u"", grey, mincho, 9.75, true, true},
        {"kankei", twips(2640, 3720, 975, 300), u"", grey, mincho, 9.75, true, true},
        {"sikan1", twips(720, 4440, 2295, 345), u"", grey, mincho, 9.75, true, true},
        {"sikan2", twips(3120, 4440, 2295, 300), u"", grey, mincho, 9.75, true, true},
        {"sikan3", twips(5520, 4440, 2295, 345), u"", grey, mincho, 9.75, true, true},
        {"kani1", twips(720, 5160, 2295, 300), u"", grey, mincho, 9.75, true, true},
        {"kani2", twips(3120, 5160, 2295, 300), u"", grey, mincho, 9.75, true, true},
        {"kani3", twips(5520, 5160, 2295, 300), u"", grey, mincho, 9.75, true, true},
        {"bikou", twips(720, 5880, 7095, 780), u"", grey, mincho, 9.75, true, true},
        {"saku", twips(720, 7080, 7095, 420), u"", grey, mincho, 9.75, true, true},
        {"List1", twips(7920, 360, 1575, 6540), u"", 0xC0EFFF, gothic, 9, true, true},
        {"List2", twips(7920, 360, 1575, 4380), u"", 0xC0E0FF, gothic, 9, false, true},
        {"Command2", twips(9840, 720, 615, 615), u"あお", khaki, gothic, 11.25, true, true},
        {"Command3", twips(10440, 720, 615, 615), u"か", khaki, gothic, 11.25, true, true},
        {"Command4", twips(9840, 1320, 615, 615), u"きこ", khaki, gothic, 11.25, true, true},
        {"Command5", twips(10440, 1320, 615, 615), u"さし", khaki, gothic, 11.25, true, true},
        {"Command6", twips(9840, 1920, 615, 615), u"すそ", khaki, gothic, 11.25, true, true},
        {"Command7", twips(10440, 1920, 615, 615), u"たち", khaki, gothic, 11.25, true, true},
        {"Command8", twips(9840, 2520, 615, 615), u"つの", khaki, gothic, 11.25, true, true},
        {"Command9", twips(10440, 2520, 615, 615), u"はほ", khaki, gothic, 11.25, true, true},
        {"Command10", twips(9840, 3120, 615, 615), u"まよ", khaki, gothic, 11.25, true, true},
        {"Command11", twips(10440, 3120, 615, 615), u"らわ", khaki, gothic, 9, true, true},
        {"Command14", twips(9720, 3960, 735, 495), u"新規", blue, gothic, 9, true, false},
        {"Command15", twips(10560, 3960, 735, 495), u"登録", blue, gothic, 9, true, false},
        {"Command1", twips(9720, 4680, 735, 495), u"上書", blue, gothic, 9, true, false},
        {"Command13", twips(10560, 4680, 735, 495), u"削除", blue, gothic, 9, true, false},
        {"Command12", twips(10080, 5520, 735, 495), u"", green, gothic, 9, true, true},
        {"kensaku", twips(9720, 6120, 1455, 375), u"", 0, gothic, 9.75, true, true},
        {"lblken", twips(9720, 6600, 1455, 375), u"読みを入力", 0, gothic, 9, true, true},
        {"Text1", twips(0, 0, 7935, 375), nullptr, blue, gothic, 11.25, false, true},
    };
    for (const Row& r : rows) {
        // A null caption becomes "*", which layout() takes as the signal to skip comparing a line
        // edit's text.
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.geometry
                              << (r.caption ? QString::fromUtf16(r.caption) : QStringLiteral("*")) << r.colour
                              << r.family << r.points << r.shown << r.enabled;
    }
}

void TestWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(quint32, colour);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);

    // One person is written first, so the window opens on a folder that holds data.
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"), {person(QStringLiteral("晏嬰"))});
    auto w = openWindow(m_dir->path(), &m_log);
    auto* widget = w->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isVisible(), shown);
    QCOMPARE(widget->isEnabled(), enabled);
    // QFontInfo names the family actually used, so a fallback font fails the check.
    QCOMPARE(QFontInfo(widget->font()).family(), family);
    // Fonts are sized in pixels from design points at 96 per inch: 9.75 points gives 13, 14.25
    // gives 19, 11.25 gives 15 and 9 gives 12.
    QCOMPARE(widget->font().pixelSize(), qRound(points * 96 / 72));
    QVERIFY(widget->font().bold());

    // The point (4, 4) lies a few pixels in from the button's corner, on its face.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), caption);
        // Painted in its own colour, not the platform's button colour.
        QCOMPARE(button->grab().toImage().pixelColor(4, 4), bgr(colour));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(!label->autoFillBackground());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && caption != u"*") {
        QCOMPARE(edit->text(), caption);
    }
    // Zero means the row names no colour. Buttons were already checked through their painted
    // pixels, so only the other controls compare the Base palette role.
    if (colour != 0 && !qobject_cast<QPushButton*>(widget))
        QCOMPARE(widget->palette().color(QPalette::Base), bgr(colour));
}

void TestWindow::labels()
{
    struct Label
    {
        const char* name;
        const char16_t* caption;
        int left, top, width;
    };
    const Label expected[] = {
        {"label1(0)", u"名　前", 1080, 720, 1455},       {"label1(1)", u"字", 3000, 720, 1695},
        {"label1(2)", u"外　字", 5280, 1200, 1455},      {"label1(4)", u"生　年", 480, 2040, 1455},
        {"label1(5)", u"出身州", 1680, 2040, 1575},      {"label1(6)", u"出身地", 3600, 2040, 1575},
        {"label1(7)", u"没　年", 480, 2760, 1455},       {"label1(8)", u"死　因", 3000, 2760, 1455},
        {"label1(9)", u"諡", 4440, 2760, 1335},          {"label1(10)", u"血　縁", 840, 3480, 1455},
        {"label1(11)", u"関　係", 2400, 3480, 1455},     {"label1(12)", u"仕官先", 1200, 4200, 1455},
        {"label1(13)", u"官　位", 1200, 4920, 1455},     {"label1(14)", u"備　考", 1200, 5640, 1455},
        {"label1(15)", u"著作・作品", 1200, 6840, 1455}, {"label1(16)", u"享　年", 1680, 2760, 1455},
    };
    auto w = openWindow(m_dir->path(), &m_log);
    // Counts every child whose name starts with label1, so an extra label fails the test even
    // though the loop below has no entry for it.
    QCOMPARE(w->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^label1"))).size(), 16);
    for (const Label& l : expected) {
        auto* label = child<QLabel>(w.get(), l.name);
        QCOMPARE(label->text(), QString::fromUtf16(l.caption));
        // Every label is 375 twips high, which is 25 pixels.
        QCOMPARE(label->geometry(), twips(l.left, l.top, l.width, 375));
        QCOMPARE(QFontInfo(label->font()).family(), mincho);
        QCOMPARE(label->font().pixelSize(), 15);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
}

void TestWindow::windowFrame()
{
    auto w = openWindow(m_dir->path(), &m_log);
    // The title names the folder, as desktop programs name their document.
    QCOMPARE(w->windowTitle(), QDir::toNativeSeparators(m_dir->path()) + QStringLiteral(" — Velunka"));
    // The client area has a fixed pixel size, and the minimum and maximum sizes match, so the
    // window cannot be resized.
    QCOMPARE(w->centralWidget()->size(), QSize(769, 514));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(13, 62));
    QVERIFY(!w->windowIcon().pixmap(QSize(32, 32)).isNull());
    // The name box holds focus when the window opens.
    QCOMPARE(w->focusWidget()->objectName(), QStringLiteral("namae"));
    // The hidden scratch values start empty and the notice box hidden.
    QVERIFY(child<QLabel>(w.get(), "num")->text().isEmpty());
    QVERIFY(!child<QLineEdit>(w.get(), "Text1")->isVisible());
}

void TestWindow::menuBar()
{
    auto w = openWindow(m_dir->path(), &m_log);
    QStringList bar;
    for (QAction* a : w->menuBar()->actions())
        bar.append(a->text());
    QCOMPARE(bar, (QStringList{QStringLiteral("検索オプション"), QStringLiteral("ＨＰ"), QStringLiteral("終了")}));
    QStringList entries;
    // Each entry is recorded as objectName=text, so a renamed, reordered or retitled search option
    // fails.
    for (QAction* a : child<QMenu>(w.get(), "mnuken")->actions())
        entries.append(a->objectName() + u'=' + a->text());
    QCOMPARE(entries, (QStringList{QStringLiteral("mnuyomi=読み検索"), QStringLiteral("mnunamae=名前検索"),
                                   QStringLiteral("mnuaza=字検索"), QStringLiteral("mnukani=官位検索"),
                                   QStringLiteral("mnusyu2=出身州検索"), QStringLiteral("mnusyu=出身地検索"),
                                   QStringLiteral("mnugoku=語句検索"), QStringLiteral("mnucho=著作検索")}));
}

void TestWindow::tabOrder()
{
    const QStringList card = {
        QStringLiteral("namae"),  QStringLiteral("yomi"),   QStringLiteral("azana"),  QStringLiteral("ay"),
        QStringLiteral("kubun"),  QStringLiteral("gaiji"),  QStringLiteral("seinen"), QStringLiteral("botunen"),
        QStringLiteral("siin"),   QStringLiteral("syu"),    QStringLiteral("gun"),    QStringLiteral("sigo"),
        QStringLiteral("ketuen"), QStringLiteral("kankei"), QStringLiteral("sikan1"), QStringLiteral("sikan2"),
        QStringLiteral("sikan3"), QStringLiteral("kani1"),  QStringLiteral("kani2"),  QStringLiteral("kani3"),
        QStringLiteral("bikou"),  QStringLiteral("saku"),   QStringLiteral("namae")};
    auto w = openWindow(m_dir->path(), &m_log);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    // Starts at the focused widget and presses Tab until focus returns to namae. The cap of
    // card.size() presses stops a cycle that never returns, and the resulting list then fails the
    // comparison.
    auto walk = [&] {
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < card.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen.append(QApplication::focusWidget()->objectName());
            if (seen.last() == u"namae")
                break;
        }
        return seen;
    };
    // Starting from namae makes the walked list begin and end with it, just as card does.
    child<QWidget>(w.get(), "namae")->setFocus();
    QCOMPARE(walk(), card);

    // The result list joins the round, after 備考, while it is shown.
    QTest::mouseClick(child<QPushButton>(w.get(), "Command12"), Qt::LeftButton);
    QVERIFY(child<QListView>(w.get(), "List2")->isVisible());
    QStringList withResults = card;
    // List2 goes in just before saku, that is, right after bikou.
    withResults.insert(card.indexOf(QStringLiteral("saku")), QStringLiteral("List2"));
    child<QWidget>(w.get(), "namae")->setFocus();
    QCOMPARE(walk(), withResults);
}

void TestWindow::inputMethod()
{
    auto w = openWindow(m_dir->path(), &m_log);
    // The three year boxes turn the input method off; every other box, the search box included,
    // keeps it on.
    const QStringList off = {QStringLiteral("seinen"), QStringLiteral("botunen"), QStringLiteral("kyounen")};
    QStringList boxes = {QStringLiteral("kensaku")};
    // Takes every field box the layout maps from store::kFields, so a new field is checked without
    // editing this list; kyounen is added by name.
    for (const store::FieldInfo& f : store::kFields)
        boxes.append(QLatin1String(window::layout::boxName(f.field)));
    boxes.append(QStringLiteral("kyounen"));
    for (const QString& name : boxes) {
        QWidget* box = w->findChild<QWidget*>(name);
        // Asks the box, as Qt does for an input method, whether it accepts composed text.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(box, &query);
        QVERIFY2(query.value(Qt::ImEnabled).toBool() == !off.contains(name), qPrintable(name));
    }
}

void TestWindow::accessibleNames()
{
    auto w = openWindow(m_dir->path(), &m_log);
    const QStringList expected = {
        QStringLiteral("namae=名前"),   QStringLiteral("azana=字"),     QStringLiteral("seinen=生年"),
        QStringLiteral("botunen=没年"), QStringLiteral("siin=死因"),    QStringLiteral("syu=出身州"),
        QStringLiteral("gun=出身地"),   QStringLiteral("ketuen=血縁"),  QStringLiteral("kankei=関係"),
        QStringLiteral("sikan1=仕官1"), QStringLiteral("sikan2=仕官2"), QStringLiteral("sikan3=仕官3"),
        QStringLiteral("kani1=官位1"),  QStringLiteral("kani2=官位2"),  QStringLiteral("kani3=官位3"),
        QStringLiteral("sigo=諡号"),    QStringLiteral("bikou=備考"),   QStringLiteral("kubun=区分"),
        QStringLiteral("yomi=読み"),    QStringLiteral("gaiji=外字"),   QStringLiteral("ay=字読み"),
        QStringLiteral("saku=著作"),    QStringLiteral("kyounen=享年")};
    for (const QString& pair : expected) {
        // Each entry has the form objectName=expected accessible name.
        const QStringList parts = pair.split(u'=');
        QCOMPARE(child<QWidget>(w.get(), parts[0].toLatin1().constData())->accessibleName(), parts[1]);
    }
    // These four need some accessible name, but not a particular one.
    for (const char* name : {"List1", "List2", "kensaku", "Command12"})
        QVERIFY2(!child<QWidget>(w.get(), name)->accessibleName().isEmpty(), name);
}

void TestWindow::editingStatesByClicks()
{
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"),
                 {person(QStringLiteral("晏嬰")), person(QStringLiteral("王莽"))});
    auto w = openWindow(m_dir->path(), &m_log);
    // The same four buttons and order as buttonStates().
    auto state = [&] {
        QString s;
        for (const char* name : {"Command1", "Command15", "Command13", "Command14"})
            s += child<QPushButton>(w.get(), name)->isEnabled() ? u'1' : u'0';
        return s;
    };
    QCOMPARE(state(), QStringLiteral("0000")); // idle after start-up
    clickRow(child<QListView>(w.get(), "List1"), 1);
    QCOMPARE(state(), QStringLiteral("1011")); // selected
    QTest::mouseClick(child<QPushButton>(w.get(), "Command14"), Qt::LeftButton);
    QCOMPARE(state(), QStringLiteral("0101")); // new entry
    clickRow(child<QListView>(w.get(), "List1"), 0);
    QCOMPARE(state(), QStringLiteral("1011")); // selected again
    // Command3 bears the caption か, and no か file was written into this folder.
    QTest::mouseClick(child<QPushButton>(w.get(), "Command3"), Qt::LeftButton);
    QCOMPARE(state(), QStringLiteral("0001"));       // an empty row file offers its first card
    clickRow(child<QListView>(w.get(), "List1"), 0); // and has no name to click
    QCOMPARE(state(), QStringLiteral("0001"));
    // Back to the あ row and its first name; the search button then turns every editing button off.
    QTest::mouseClick(child<QPushButton>(w.get(), "Command2"), Qt::LeftButton);
    clickRow(child<QListView>(w.get(), "List1"), 0);
    QTest::mouseClick(child<QPushButton>(w.get(), "Command12"), Qt::LeftButton);
    QCOMPARE(state(), QStringLiteral("0000")); // the search button: idle
}

void TestWindow::settings_data()
{
    QTest::addColumn<QByteArray>("content"); // null for no file
    QTest::addColumn<qint32>("colour");
    QTest::addColumn<QByteArray>("written"); // what the file holds after the end
    // A file that gives the colour already keeps its bytes, however it writes it.

    QTest::newRow("missing") << QByteArray() << 0 << QByteArray("0\r\n");
    QTest::newRow("empty") << QByteArray("") << 0 << QByteArray("");
    QTest::newRow("design grey") << QByteArray("4210752\r\n") << 0x404040 << QByteArray("4210752\r\n");
    // Only the first comma-separated item is read.
    QTest::newRow("two items") << QByteArray("255,0\r\n") << 255 << QByteArray("255,0\r\n");
    // Leading spaces are skipped, and since the colour was read, the original bytes remain.
    QTest::newRow("leading spaces") << QByteArray("  65280\r\n") << 0xFF00 << QByteArray("  65280\r\n");
    QTest::newRow("empty first item") << QByteArray(",255") << 0 << QByteArray(",255");
    QTest::newRow("letters") << QByteArray("abc") << 0x404040 << QByteArray("4210752\r\n");
    QTest::newRow("negative") << QByteArray("-1\r\n") << 0x404040 << QByteArray("4210752\r\n");
    QTest::newRow("too large") << QByteArray("16777216\r\n") << 0x404040 << QByteArray("4210752\r\n");
    QTest::newRow("largest") << QByteArray("16777215") << 0xFFFFFF << QByteArray("16777215");
    QTest::newRow("fraction") << QByteArray("255.5\r\n") << 0x404040 << QByteArray("4210752\r\n");
}

void TestWindow::settings()
{
    QFETCH(QByteArray, content);
    QFETCH(qint32, colour);
    QFETCH(QByteArray, written);
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("settei.txt"));
    // A null content leaves no file at all; an empty but non-null one creates a zero-byte file.
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Rewriting the same bytes would show in the time of the last change.
    QVERIFY(content.isNull() || backdate(path));
    // Taken before the window opens, so any write or replacement during the run changes it.
    const QString stamp = fileStamp(path);
    auto w = openWindow(m_dir->path(), &m_log);
    QCOMPARE(backColour(*w), colour);
    // Closing the window runs the end-of-program save.
    w->close();
    QCOMPARE(readBytes(path), written);
    // Where the bytes are meant to stay, a matching stamp proves they were not even rewritten with
    // the same content.
    if (written == content)
        QCOMPARE(fileStamp(path), stamp); // not written at all
    // Neither reading nor saving the colour may show a dialog.
    QVERIFY(m_log.shown.isEmpty());
}

void TestWindow::closeBoxAndEndWriteTheSame()
{
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("settei.txt"));
    {
        auto w = openWindow(m_dir->path(), &m_log);
        w->close();
    }
    const QByteArray byCloseBox = readBytes(path);
    QFile::remove(path);
    auto w = openWindow(m_dir->path(), &m_log);
    child<QAction>(w.get(), "mnuend")->trigger();
    QVERIFY(!w->isVisible());
    QCOMPARE(readBytes(path), byCloseBox);
    // Both ways save colour 0, which a missing file gives.
    QCOMPARE(byCloseBox, QByteArray("0\r\n"));
}

void TestWindow::unwritableSettingsStillEnds()
{
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("settei.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("255\r\n");
    f.close();
    ReadOnlyGuard guard(path);
    // The test stops here if the guard could not prepare the file.
    QVERIFY(guard.ok());
    auto w = openWindow(m_dir->path(), &m_log);
    // 255 is a colour the file already gives, so the end has nothing to write; close() still
    // reports success and no dialog appears.
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    QVERIFY(m_log.shown.isEmpty());
    QCOMPARE(readBytes(path), QByteArray("255\r\n"));
}

void TestWindow::unreadableSettingsAreLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("FIFO") << QStringLiteral("FIFO");
    QTest::newRow("write-only file") << QStringLiteral("write-only file");
}

// A settings file start-up could not read still holds the user's colour: the
// end never writes the one used instead over it.
void TestWindow::unreadableSettingsAreLeftAlone()
{
    QFETCH(QString, kind);
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("settei.txt"));
    const QByteArray native = QFile::encodeName(path);
    if (kind == u"folder") {
        // A folder under the settings name cannot be read as a file.
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"FIFO") {
        // Under POSIX, opening a FIFO for reading blocks while no writer exists, so start-up has
        // to reach its colour without waiting on it.
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else {
        // Root reads the file despite mode 0200, so this case would not be unreadable.
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("255\r\n");
        f.close();
        // Mode 0200 leaves the owner write permission only.
        QCOMPARE(::chmod(native.constData(), 0200), 0);
    }
    const QString stamp = fileStamp(path);
    auto w = openWindow(m_dir->path(), &m_log);
    // Colour 0 is used whenever the file cannot be read.
    QCOMPARE(backColour(*w), 0);
    child<QAction>(w.get(), "mnuend")->trigger();
    QVERIFY(!w->isVisible());
    // An unchanged stamp shows that the end neither wrote nor replaced the file.
    QCOMPARE(fileStamp(path), stamp);
    QVERIFY(m_log.shown.isEmpty());
    ::chmod(native.constData(), 0644);
    if (kind == u"write-only file")
        QCOMPARE(readBytes(path), QByteArray("255\r\n"));
}

// The colour that could not be saved is told once, with the file and the
// reason; the program still ends.
void TestWindow::failedColourWriteIsToldOnce()
{
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("settei.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("abc"); // no colour: the design grey is to be written
    f.close();
    ReadOnlyGuard guard(path);
    QVERIFY(guard.ok());
    store::Fault fault;
    // Calling the writer directly on the same unwritable file yields the fault; reasonText turns
    // it into the wording the window's message must contain.
    QVERIFY(!core::writeBackColour(path, 1, &fault));
    const QString reason = core::reasonText(fault);
    QVERIFY(!reason.isEmpty());

    auto w = openWindow(m_dir->path(), &m_log);
    // Closing succeeds even though the save fails.
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    // Triggering 終了 on a window that is already closed must not show the message a second time.
    child<QAction>(w.get(), "mnuend")->trigger();
    QCOMPARE(m_log.shown.size(), 1);
    const QString text = m_log.shown[0].text;
    // The message names the native path inside 「」 and the reason inside full-width parentheses.
    QVERIFY2(
        text.contains(QStringLiteral("背景色を「%1」に保存できませんでした").arg(QDir::toNativeSeparators(path))) &&
            text.contains(QStringLiteral("（%1）").arg(reason)),
        qPrintable(text));
    // The failed save leaves the unparsable bytes in place.
    QCOMPARE(readBytes(path), QByteArray("abc"));
}

// Whether a one-line box shows all of its text: Qt scrolls the text of a
// line edit whose text is wider than the room inside its frame and margins.
bool showsWhole(QLineEdit* edit)
{
    // Rebuilds the frame option a QLineEdit uses to find its text area, then removes the text
    // margins set on the box.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect inside =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    const int horizontalMargin = 2; // QLineEdit's own, on either side
    // The text's advance plus one pixel must fit in what remains after 2 pixels on each side; in a
    // 100-pixel area, text up to 95 pixels wide fits.
    return QFontMetrics(edit->font()).horizontalAdvance(edit->text()) + 1 <= inside.width() - 2 * horizontalMargin;
}

void TestWindow::noticeBox()
{
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"), {person(QStringLiteral("晏嬰"))});
    auto w = openWindow(m_dir->path(), &m_log);
    auto* notice = child<QLineEdit>(w.get(), "Text1");
    QAction* hp = child<QAction>(w.get(), "mnuhp");
    // The second trigger must leave the notice shown rather than toggle it off.
    hp->trigger();
    hp->trigger();
    QVERIFY(notice->isVisible());
    QVERIFY2(showsWhole(notice), qPrintable(notice->text())); // at every scale factor
    const QString before = notice->text();

    // Clicks on controls leave it shown: a box, a list, a button, a label.
    QTest::mouseClick(child<QWidget>(w.get(), "seinen"), Qt::LeftButton);
    clickRow(child<QListView>(w.get(), "List1"), 0);
    QTest::mouseClick(child<QPushButton>(w.get(), "Command3"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(w.get(), "label1(4)"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(w.get(), "lblken"), Qt::LeftButton);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), before); // emptying the card spares the notice

    // The search panel counts as background.
    QTest::mouseClick(w->centralWidget(), Qt::LeftButton, {}, QPoint(645, 365));
    QVERIFY(!notice->isVisible());
    // The notice is shown again, and a click near the client area's bottom-left corner hides it as
    // well.
    hp->trigger();
    QTest::mouseClick(w->centralWidget(), Qt::LeftButton, {}, QPoint(5, 500));
    QVERIFY(!notice->isVisible());
}

// The real question box: Enter answers いいえ, and the person stays.
void TestWindow::deleteQuestionKeepsThePersonOnEnter()
{
    // The bytes written are kept so the test can show the file is untouched after the question.
    const QByteArray file = writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"),
                                         {person(QStringLiteral("甲")), person(QStringLiteral("乙"))});
    // Built directly with the real MessageBoxes instead of the log, so a real QMessageBox appears.
    window::MainWindow w(std::make_unique<core::CardFile>(QDir(m_dir->path())),
                         std::make_unique<window::MessageBoxes>());
    w.show();
    clickRow(child<QListView>(&w, "List1"), 1);
    QString asked;
    // The click below does not return while the modal question is open. A timer therefore polls
    // every 10 ms for the box, records its text and presses Return, then stops once it has
    // answered.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &w, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer.stop();
            asked = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answer.start(10);
    QTest::mouseClick(child<QPushButton>(&w, "Command13"), Qt::LeftButton);
    // 乙 is the person in row 1, the one chosen before 削除.
    QCOMPARE(asked, QStringLiteral("乙 を削除しますか？"));
    QCOMPARE(readBytes(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt"))), file);
}

void TestWindow::typedCardAsksBeforeGivingWay_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("namae"); // what the card shows once it gave way
    QTest::addColumn<bool>("closes");

    struct Way
    {
        const char* name;
        const char16_t* namae;
        bool closes;
    };
    // Seven ways for the card to give way, each run with both answers, make fourteen rows; only 終了
    // and the close box end the program.
    const Way ways[] = {
        {"List1 click", u"乙", false}, {"List1 key", u"乙", false}, {"List2 click", u"乙", false},
        {"row button", u"", false},    {"新規", u"", false},        {"終了", u"", true},
        {"close box", u"", true},
    };
    for (const Way& way : ways) {
        // Yes appears as "discard" and No as "keep" in the row names.
        for (const auto& [answer, said] : {std::pair{QMessageBox::Yes, "discard"}, {QMessageBox::No, "keep"}}) {
            QTest::addRow("%s, %s", way.name, said)
                << QString::fromUtf8(way.name) << answer << QString::fromUtf16(way.namae) << way.closes;
        }
    }
}

// 備考 typed into, then the card is to give way: the question comes first,
// and only はい lets it go. いいえ (the default) keeps the card, the typing,
// the choice in the list, the row and the window.
void TestWindow::typedCardAsksBeforeGivingWay()
{
    QFETCH(QString, way);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, namae);
    QFETCH(bool, closes);
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"),
                 {person(QStringLiteral("甲"), {{store::Field::Bikou, QStringLiteral("斉の人")}}),
                  person(QStringLiteral("乙"))});
    writeRowFile(m_dir->path(), QStringLiteral("か.txt"), {person(QStringLiteral("郭嘉"))});
    // openWindow fills this in with the window's CardFile, so the test can see which row file is
    // current.
    const core::CardFile* cards = nullptr;
    auto w = openWindow(m_dir->path(), &m_log, &cards);
    auto* list1 = child<QListView>(w.get(), "List1");
    auto* list2 = child<QListView>(w.get(), "List2");
    auto* bikou = child<QPlainTextEdit>(w.get(), "bikou");
    // Opens the first person's card, which already has 備考 filled, and commits new text into it so
    // the card counts as changed.
    clickRow(list1, 0);
    typeInto(bikou, QStringLiteral("宰相、"));
    const QString typed = bikou->toPlainText();
    QVERIFY(typed.contains(QStringLiteral("宰相、")));
    // For the List2 way, a name search for 乙 runs first, so List2 has an entry to click.
    if (way == u"List2 click") {
        // The search replaces the list, not the card: it asks nothing.
        child<QAction>(w.get(), "mnunamae")->trigger();
        child<QLineEdit>(w.get(), "kensaku")->setText(QStringLiteral("乙"));
        QTest::mouseClick(child<QPushButton>(w.get(), "Command12"), Qt::LeftButton);
        QVERIFY(m_log.shown.isEmpty());
        QCOMPARE(bikou->toPlainText(), typed);
    }
    // Taken after any search; this is the state a No answer must leave intact.
    const QString buttons = buttonStates(w.get());
    // The dialog log answers the coming question with this button.
    m_log.answers = {answer};

    if (way == u"List1 click") {
        clickRow(list1, 1);
    } else if (way == u"List1 key") {
        list1->setFocus();
        QTest::keyClick(list1, Qt::Key_Down);
    } else if (way == u"List2 click") {
        clickRow(list2, 0);
    } else if (way == u"row button") {
        QTest::mouseClick(child<QPushButton>(w.get(), "Command3"), Qt::LeftButton);
    } else if (way == u"新規") {
        QTest::mouseClick(child<QPushButton>(w.get(), "Command14"), Qt::LeftButton);
    } else if (way == u"終了") {
        child<QAction>(w.get(), "mnuend")->trigger();
    } else {
        w->close();
    }

    // Exactly one question is asked, whichever way was taken.
    QCOMPARE(m_log.shown.size(), 1);
    const DialogLog::Shown& asked = m_log.shown[0];
    QCOMPARE(asked.title, core::kProgramTitle);
    QVERIFY2(asked.text.startsWith(QStringLiteral("カードの変更はまだ保存していません。")), qPrintable(asked.text));
    QCOMPARE(asked.icon, QMessageBox::Question);
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked.defaultButton, QMessageBox::No);
    const QString settings = QDir(m_dir->path()).filePath(QStringLiteral("settei.txt"));

    // With No, nothing gives way, and no settings file appears because the window stayed open.
    if (answer == QMessageBox::No) {
        QVERIFY(w->isVisible());
        QCOMPARE(bikou->toPlainText(), typed);
        QCOMPARE(child<QLineEdit>(w.get(), "namae")->text(), QStringLiteral("甲"));
        QCOMPARE(cards->fname(), QStringLiteral("あ行.txt"));
        QCOMPARE(buttonStates(w.get()), buttons);
        // The list chooses (and stands on) the entry whose card is kept.
        QListView* list = way == u"List2 click" ? list2 : list1;
        const QModelIndexList chosen = list->selectionModel()->selectedRows();
        // After a search, List2 shows no choice, so the kept state is an empty selection with an
        // invalid current index; otherwise List1 stays on row 0.
        const QModelIndex kept = way == u"List2 click" ? QModelIndex() : list1->model()->index(0, 0);
        QCOMPARE(chosen.isEmpty() ? QModelIndex() : chosen.first(), kept);
        QCOMPARE(list->currentIndex(), kept);
        QVERIFY(!QFileInfo::exists(settings));
        return;
    }
    // With Yes, the window closes only for 終了 and the close box, and settei.txt is written only
    // then.
    QCOMPARE(!w->isVisible(), closes);
    QCOMPARE(QFileInfo::exists(settings), closes);
    if (closes)
        return;
    // The card shows the expected name and 備考 is cleared; after the row button, か.txt is the
    // current file.
    QCOMPARE(child<QLineEdit>(w.get(), "namae")->text(), namae);
    QCOMPARE(bikou->toPlainText(), QString());
    if (way == u"row button")
        QCOMPARE(cards->fname(), QStringLiteral("か.txt"));
    if (way == u"List2 click") {
        // A search result's card is for reading only: typing into it is never asked about.
        typeInto(bikou, QStringLiteral("読むだけ"));
        QTest::mouseClick(child<QPushButton>(w.get(), "Command2"), Qt::LeftButton);
        QCOMPARE(bikou->toPlainText(), QString());
        // Still only one dialog in all, because leaving the search result's card asked nothing.
        QCOMPARE(m_log.shown.size(), 1);
    }
}

void TestWindow::writtenCardGivesWayUnasked_data()
{
    QTest::addColumn<bool>("registered"); // 登録 of a new card, or 上書 of the card shown
    QTest::newRow("上書") << false;
    QTest::newRow("登録") << true;
}

// A card that 上書 or 登録 has written holds nothing unsaved: the next name
// shows unasked. Typing into that card asks again.
void TestWindow::writtenCardGivesWayUnasked()
{
    QFETCH(bool, registered);
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"),
                 {person(QStringLiteral("甲")), person(QStringLiteral("乙"))});
    auto w = openWindow(m_dir->path(), &m_log);
    auto* list1 = child<QListView>(w.get(), "List1");
    clickRow(list1, 0);
    // On the 登録 path, 新規 opens an empty card, 丙 is typed as its name and 登録 writes it. Otherwise
    // 上書 writes the changed card, with Yes queued for any question it asks.
    if (registered) {
        QTest::mouseClick(child<QPushButton>(w.get(), "Command14"), Qt::LeftButton);
        typeInto(child<QWidget>(w.get(), "namae"), QStringLiteral("丙"));
        QTest::mouseClick(child<QPushButton>(w.get(), "Command15"), Qt::LeftButton);
    } else {
        typeInto(child<QWidget>(w.get(), "bikou"), QStringLiteral("宰相"));
        m_log.answers = {QMessageBox::Yes};
        QTest::mouseClick(child<QPushButton>(w.get(), "Command1"), Qt::LeftButton);
    }
    // Either path records exactly one beep by this point.
    QCOMPARE(m_log.beeps, 1);
    // Counted here so the test can show that the next click adds no dialog.
    const qsizetype shownBefore = m_log.shown.size();
    clickRow(list1, 1); // 丙 comes right after 甲
    QCOMPARE(m_log.shown.size(), shownBefore);
    QCOMPARE(child<QLineEdit>(w.get(), "namae")->text(), registered ? QStringLiteral("丙") : QStringLiteral("乙"));

    // Typing into the written card marks it as changed again, so leaving it asks once more.
    typeInto(child<QWidget>(w.get(), "siin"), QStringLiteral("病死"));
    m_log.answers = {QMessageBox::Yes};
    clickRow(list1, 0);
    QCOMPARE(m_log.shown.size(), shownBefore + 1);
    QVERIFY(m_log.shown.last().text.startsWith(QStringLiteral("カードの変更はまだ保存していません。")));
    QCOMPARE(child<QLineEdit>(w.get(), "namae")->text(), QStringLiteral("甲"));
}

// Enter in the search box searches; Ctrl+Q ends the program as 終了 does.
void TestWindow::keyboard()
{
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"),
                 {person(QStringLiteral("晏嬰"), {{store::Field::Yomi, QStringLiteral("あんえい")}})});
    auto w = openWindow(m_dir->path(), &m_log);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto* kensaku = child<QLineEdit>(w.get(), "kensaku");
    kensaku->setFocus();
    kensaku->setText(QStringLiteral("あん"));
    // Return runs the search; the reading あんえい begins with the typed あん.
    QTest::keyClick(kensaku, Qt::Key_Return);
    QCOMPARE(entries(child<QListView>(w.get(), "List2")), QStringList{QStringLiteral("晏嬰")});
    // While results show, List2 takes the place of List1.
    QVERIFY(!child<QListView>(w.get(), "List1")->isVisible());

    const QString settings = QDir(m_dir->path()).filePath(QStringLiteral("settei.txt"));
    // Nothing has been saved before the end.
    QVERIFY(!QFileInfo::exists(settings));
    // Ctrl+Q goes to the window's QWindow rather than to any particular box.
    QTest::keyClick(w->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
    QCOMPARE(readBytes(settings), QByteArray("0\r\n"));
}

void TestWindow::japaneseButtons()
{
    // Qt's own Japanese translation names the standard buttons.
    QMessageBox box(QMessageBox::Question, QStringLiteral("上書"), QStringLiteral("上書しますか？"),
                    QMessageBox::Yes | QMessageBox::No);
    // Ampersands are removed and only the leading characters are compared, so anything after the
    // word, such as a mnemonic letter, does not matter.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&').left(2), QStringLiteral("はい"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&').left(3), QStringLiteral("いいえ"));
}

// Every card of the sample data fits its boxes: no box cuts its text.
void TestWindow::sampleCardsFitTheirBoxes()
{
    // SAMPLE_DIR is a macro naming the sample folder; every .txt file in it is copied into the
    // card folder.
    for (const QFileInfo& file : QDir(QStringLiteral(SAMPLE_DIR)).entryInfoList({QStringLiteral("*.txt")}))
        QVERIFY(QFile::copy(file.filePath(), QDir(m_dir->path()).filePath(file.fileName())));
    auto w = openWindow(m_dir->path(), &m_log);
    auto* list1 = child<QListView>(w.get(), "List1");
    int cards = 0;
    QStringList clipped;
    // Clicks every row button and every name in its list, so each sample card is shown in turn.
    for (const window::layout::Button& rowButton : window::layout::kRowButtons) {
        QTest::mouseClick(child<QPushButton>(w.get(), rowButton.name), Qt::LeftButton);
        for (int row = 0; row < list1->model()->rowCount(); ++row) {
            clickRow(list1, row);
            ++cards;
            for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
                // Only a visible box with text can cut anything off.
                if (edit->isVisible() && !edit->text().isEmpty() && !showsWhole(edit))
                    clipped.append(edit->objectName() + u'=' + edit->text());
            }
            auto* bikou = child<QPlainTextEdit>(w.get(), "bikou");
            // A vertical scroll range means 備考 holds more lines than it shows.
            if (bikou->verticalScrollBar()->maximum() > 0)
                clipped.append(QStringLiteral("bikou=") + bikou->toPlainText());
        }
    }
    // More than 50 cards proves the sample was found and copied; an empty folder would pass the
    // checks without testing anything.
    QVERIFY(cards > 50);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}

void TestWindow::backgroundShownInPlace()
{
    const QString path = QStringLiteral(":/background.bmp");
    const QResource resource(path);
    const QImage picture = window::loadPicture(path);
    QCOMPARE(picture.size(), QSize(783, 531));
    // Shown from the resource's own bytes: nothing was decoded or copied.
    const uchar* begin = resource.data();
    // The pixels start strictly after begin, since the bitmap's header comes first, and end inside
    // the resource.
    QVERIFY(picture.constBits() > begin && picture.constBits() < begin + resource.size());
    // The same pixels as Qt's bitmap reader gives, and every one opaque.
    const QImage decoded = QImage(path, "BMP").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture, decoded);
    for (int y = 0; y < picture.height(); ++y) {
        // Each pixel is read as one 32-bit value, with alpha in the top byte.
        const auto* line = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            QCOMPARE(line[x] >> 24, 0xFFu);
    }
}

void TestWindow::otherBitmaps_data()
{
    // offset and bytes overwrite part of the shipped bitmap, and cut drops that many bytes from
    // its end; each row changes one thing, as its name says.
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cut");

    QTest::newRow("not a bitmap") << 0 << QByteArray("XM") << 0;
    QTest::newRow("bottom-up rows") << 22 << QByteArray::fromHex("13020000") << 0;
    QTest::newRow("24 bits") << 28 << QByteArray::fromHex("1800") << 0;
    QTest::newRow("uncompressed, no masks") << 30 << QByteArray::fromHex("00000000") << 0;
    QTest::newRow("red and blue swapped") << 54 << QByteArray::fromHex("ff000000") << 0;
    QTest::newRow("pixels cut short") << 0 << QByteArray() << 4;
    QTest::newRow("pixel offset past the end") << 10 << QByteArray::fromHex("ffffff7f") << 0;
}

// A bitmap laid out any other way is never shown over its bytes; the loader
// hands it to Qt's reader.
void TestWindow::otherBitmaps()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, cut);
    QFile shipped(QStringLiteral(":/background.bmp"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray file = shipped.readAll();
    // The untouched file must be accepted, so the rejection below can only come from the one
    // change.
    QVERIFY(!window::rgb32BitmapInPlace(file).isNull());
    // Equal-length replacement overwrites in place; an empty bytes value at offset 0 changes
    // nothing, so only the cut applies.
    file.replace(offset, bytes.size(), bytes);
    file.chop(cut);
    QVERIFY(window::rgb32BitmapInPlace(file).isNull());

    // Qt's reader still shows a bitmap it can read.
    const QImage original = window::loadPicture(QStringLiteral(":/background.bmp"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bottom-up.bmp"));
    // Saved by Qt's own BMP writer into a temporary folder; loadPicture must still give the same
    // pixels for it.
    QVERIFY(original.save(path, "BMP"));
    QCOMPARE(window::loadPicture(path).convertToFormat(QImage::Format_RGB32), original);
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
