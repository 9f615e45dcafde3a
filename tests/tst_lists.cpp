// The name and result lists against Qt's own list view: the same rows in the
// same places, the same scrolling by keys, wheel and scroll bar, whatever
// the number of rows; rows as wide as the list; and the lists' model.

#include "search/resultname.h"
#include "store/recordform.h"
#include "text/cp932.h"
#include "window/fonts.h"
#include "window/layout.h"
#include "window/namelist.h"
#include "window/namemodel.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QPaintEngine>
#include <QScrollBar>
#include <QStringListModel>
#include <QWheelEvent>
#include <QtTest>

#include <limits>

namespace {

// A name as the 20-byte 名前 field holds it, filled with spaces.
QByteArray nameField(const QString& name)
{
    const QByteArray bytes = text::encodeCp932(name).bytes;
    return bytes + QByteArray(search::ResultNames::kWidth - bytes.size(), ' ');
}

// A paint device that keeps the texts painted on it: what a view shows in
// its rows, whatever the style draws around them.
class TextRecorder final : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size) : m_size(size) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }
    // Every text painted, one after the other.
    QString texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    struct Engine final : QPaintEngine
    {
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts += item.text(); }
        Type type() const override { return User; }

        QString texts;
    };

    QSize m_size;
    mutable Engine m_engine;
};

QStringList numberedNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("人物%1").arg(i));
    return names;
}

// The list under test and Qt's list, side by side over one model.
struct TwoLists
{
    QStringListModel model;
    QWidget window;
    window::NameList* ours = new window::NameList(&window);
    QListView* qts = new QListView(&window);

    explicit TwoLists(int rows) : model(numberedNames(rows))
    {
        for (QListView* list : {static_cast<QListView*>(ours), qts}) {
            list->setModel(&model);
            list->setUniformItemSizes(true);
            list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            list->setFocusPolicy(Qt::NoFocus); // no current row until a key or click makes one
            list->resize(105, 292);
        }
        qts->move(120, 0);
        window.resize(240, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
};

void compareLists(QListView* ours, QListView* qts, const char* step)
{
    QCoreApplication::processEvents();
    const QByteArray what(step);
    for (QScrollBar* (QAbstractScrollArea::*bar)() const :
         {&QAbstractScrollArea::verticalScrollBar, &QAbstractScrollArea::horizontalScrollBar}) {
        const auto state = [&](QListView* list) {
            const QScrollBar* b = (list->*bar)();
            return QStringLiteral("%1 %2 %3 %4 %5")
                .arg(b->orientation())
                .arg(b->minimum())
                .arg(b->maximum())
                .arg(b->pageStep())
                .arg(b->value());
        };
        QCOMPARE(state(ours) + u' ' + QLatin1String(what), state(qts) + u' ' + QLatin1String(what));
    }
    QCOMPARE(ours->currentIndex().row(), qts->currentIndex().row());
    const QAbstractItemModel* model = ours->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        QVERIFY2(ours->visualRect(index) == qts->visualRect(index), what + " row " + QByteArray::number(row));
    }
    for (int y = -3; y < ours->viewport()->height() + 3; y += 5) {
        const QPoint point(10, y);
        QVERIFY2(ours->indexAt(point) == qts->indexAt(point), what + " y " + QByteArray::number(y));
    }
}

} // namespace

class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void likeQtsList_data();
    void likeQtsList();
    void paintedLikeQtsList_data();
    void paintedLikeQtsList();
    void rowsAsWideAsTheList_data();
    void rowsAsWideAsTheList();
    void resultModelShowsTrimmedNames();
    void controlsAndUnreadBytesAreNamed_data();
    void controlsAndUnreadBytesAreNamed();
};

void TestLists::likeQtsList_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("fewer than fit") << 5;
    QTest::newRow("more than fit") << 300;
}

void TestLists::likeQtsList()
{
    QFETCH(int, rows);
    TwoLists lists(rows);
    QListView* const both[] = {lists.ours, lists.qts};
    compareLists(lists.ours, lists.qts, "filled");

    for (const auto& [key, name] : {std::pair{Qt::Key_Down, "Down"},
                                    {Qt::Key_Down, "Down"},
                                    {Qt::Key_PageDown, "PgDn"},
                                    {Qt::Key_PageDown, "PgDn"},
                                    {Qt::Key_End, "End"},
                                    {Qt::Key_PageUp, "PgUp"},
                                    {Qt::Key_Up, "Up"},
                                    {Qt::Key_Home, "Home"}}) {
        for (QListView* list : both)
            QTest::keyClick(list, key);
        compareLists(lists.ours, lists.qts, name);
    }
    for (const int steps : {-2, 5, -1}) {
        for (QListView* list : both) {
            const QPoint at = list->viewport()->rect().center();
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), {}, {0, 120 * steps}, Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &wheel);
        }
        compareLists(lists.ours, lists.qts, "wheel");
    }
    for (QListView* list : both)
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    compareLists(lists.ours, lists.qts, "scroll bar");
    for (const QAbstractItemView::ScrollHint hint :
         {QAbstractItemView::PositionAtCenter, QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtBottom,
          QAbstractItemView::PositionAtTop}) {
        for (const int row : {rows - 1, rows / 3, 0, rows / 2}) {
            for (QListView* list : both)
                list->scrollTo(lists.model.index(row, 0), hint);
            compareLists(lists.ours, lists.qts, "scrollTo");
        }
    }
    // A click chooses the row under it.
    if (rows > 3) {
        for (QListView* list : both)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(lists.model.index(2, 0)).center());
        compareLists(lists.ours, lists.qts, "click");
        QCOMPARE(lists.ours->selectionModel()->selectedRows().value(0).row(),
                 lists.qts->selectionModel()->selectedRows().value(0).row());
    }
}

void TestLists::paintedLikeQtsList_data()
{
    QTest::addColumn<int>("chosen"); // the selected row, -1 for none
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("active"); // the lists' window
    QTest::addColumn<QString>("sheet");
    QTest::newRow("none chosen") << -1 << false << true << true << QString();
    QTest::newRow("one chosen") << 2 << false << true << true << QString();
    QTest::newRow("one chosen, with focus") << 2 << true << true << true << QString();
    QTest::newRow("a name too long chosen") << 4 << false << true << true << QString();
    QTest::newRow("disabled") << 1 << false << false << true << QString();
    QTest::newRow("another window active") << 2 << false << true << false << QString();
    QTest::newRow("a style sheet for rows")
        << 2 << false << true << true << QStringLiteral("QListView::item { color: #804000; padding-left: 5px; }");
}

// Every row in the same pixels as Qt's list draws it, in the window's font:
// names of every kind of character, letters the font kerns, bytes that do
// not read, one too long for the row, an empty one.
void TestLists::paintedLikeQtsList()
{
    QFETCH(int, chosen);
    QFETCH(bool, focus);
    QFETCH(bool, enabled);
    QFETCH(bool, active);
    QFETCH(QString, sheet);
    window::installFontSubstitutions();
    TwoLists lists(0);
    QWidget other;
    if (!active) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    lists.model.setStringList({QStringLiteral("曹操"), QStringLiteral("夏侯惇"), QStringLiteral("諸葛亮"),
                               QStringLiteral("ｿｳｿｳ ABC xyz"), QStringLiteral("司馬懿仲達司馬懿仲達司馬懿仲達"),
                               QString(), QStringLiteral("ぎょくせん"), QStringLiteral("鄧艾（士載）"),
                               QStringLiteral("AVATAR To Wa"), QStringLiteral("ＡＶ「司馬」、"),
                               QStringLiteral("\U000F0081\U000F0040字")});
    QListView* const both[] = {lists.ours, lists.qts};
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        QListView* list = both[i];
        list->setFont(window::windowFont(window::kGothic, 9));
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE0));
        palette.setColor(QPalette::Inactive, QPalette::Text, Qt::darkRed);
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::yellow);
        list->setPalette(palette);
        list->setEnabled(enabled);
        list->setStyleSheet(sheet);
        if (chosen >= 0)
            list->selectionModel()->select(lists.model.index(chosen, 0), QItemSelectionModel::ClearAndSelect);
        if (focus) { // one list at a time has it
            list->setFocusPolicy(Qt::StrongFocus);
            list->setFocus();
            list->setCurrentIndex(lists.model.index(chosen, 0));
        }
        list->doItemsLayout();
        QCoreApplication::processEvents();
        images[i] = list->viewport()->grab().toImage();
    }
    const QImage& ours = images[0];
    const QImage& qts = images[1];
    QCOMPARE(ours.size(), qts.size());
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x)
            QVERIFY2(ours.pixel(x, y) == qts.pixel(x, y), qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
    }
}

void TestLists::rowsAsWideAsTheList_data()
{
    QTest::addColumn<QStringList>("names");
    QStringList people;
    for (int i = 0; i < 40; ++i)
        people.append(QStringLiteral("人物%1").arg(i, 3, 10, QLatin1Char('0')));
    const QString shortName = QStringLiteral("曹操");
    const QString longName = QStringLiteral("諸葛孔明");
    const QString tooLong = QStringLiteral("司馬懿仲達司馬懿仲達"); // the whole field
    QTest::newRow("a short name first") << QStringList{shortName} + people;
    QTest::newRow("a long name first") << QStringList{longName} + people;
    QTest::newRow("a long name last") << people + QStringList{longName};
    QTest::newRow("a name wider than the list last") << people + QStringList{tooLong};
}

// Each row is as wide as the list, whichever row is short or long: a name
// that fits shows whole, never cut short with 「…」, and there is nothing to
// scroll sideways, not even for a name that does not fit. List1's names,
// with the spaces that fill their fields.
void TestLists::rowsAsWideAsTheList()
{
    QFETCH(QStringList, names);
    browse::NameEntries entries;
    for (int i = 0; i < names.size(); ++i)
        entries.add(nameField(names[i]), i + 1);
    window::NameModel model;
    model.setNames(entries);
    window::installFontSubstitutions();
    window::NameList view;
    view.setFont(window::windowFont(window::kGothic, 9));
    view.setModel(&model);
    view.resize(window::layout::kNameList.size());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int width = view.viewport()->width();
    // Whether a name fits, whatever margin the style keeps.
    const auto fits = [&](const QString& name) { return view.fontMetrics().horizontalAdvance(name) <= width - 20; };
    for (const QString& name : names)
        QVERIFY2(fits(name) || view.fontMetrics().horizontalAdvance(name) > width, qPrintable(name));

    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(view.visualRect(model.index(row, 0)).width(), width);
    for (const bool bottom : {false, true}) {
        if (bottom)
            view.scrollToBottom();
        TextRecorder painted(view.viewport()->size());
        view.viewport()->render(&painted);
        const QString texts = painted.texts();
        qsizetype cut = 0; // names shown that do not fit: each may end in 「…」
        for (int row = 0; row < names.size(); ++row) {
            if (!view.viewport()->rect().intersects(view.visualRect(model.index(row, 0))))
                continue;
            if (fits(names[row]))
                QVERIFY2(texts.contains(names[row]), qPrintable(names[row] + u'/' + texts));
            else
                ++cut;
        }
        QVERIFY2(texts.count(u'…') <= cut, qPrintable(texts));
    }
}

// The model answers as Qt's views expect, and shows List2's names trimmed.
void TestLists::resultModelShowsTrimmedNames()
{
    window::NameModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    search::ResultNames names;
    for (const QString& name : {QStringLiteral("　曹操 "), QStringLiteral("甲"), QString()})
        names.add(nameField(name));
    model.setNames(names);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("曹操"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("甲"));
    QCOMPARE(model.index(2, 0).data().toString(), QString());
    for (const auto& [row, column] : {std::pair{-1, 0}, {3, 0}, {0, 1}})
        QVERIFY(!model.index(row, column).isValid());
    model.setNames(search::ResultNames());
    QCOMPARE(model.rowCount(), 0);
}

void TestLists::controlsAndUnreadBytesAreNamed_data()
{
    QTest::addColumn<bool>("results");  // List2's names, which it trims; else List1's
    QTest::addColumn<QString>("name");  // decoded; U+F00xx is byte xx that reads as nothing
    QTest::addColumn<QString>("shown"); // List1 with the spaces that fill the field, if it keeps them
    QTest::addColumn<QString>("spoken");
    const struct
    {
        const char* row;
        const char16_t* name;
        const char16_t* shown;
        const char16_t* spoken;
    } cases[] = {
        {"CR LF inside", u"曹\r\n操", u"曹〔CR〕〔LF〕操", u"曹〔CR〕〔LF〕操"},
        {"TAB first", u"\t曹操", u"〔TAB〕曹操", u"〔TAB〕曹操"},
        {"DEL and ESC", u"曹\x7f\x1b", u"曹〔DEL〕〔ESC〕", u"曹〔DEL〕〔ESC〕"},
        {"a byte that reads as nothing", u"曹\U000F00FD操", u"曹\U000F00FD操", u"曹〔読み取れないバイト FD〕操"},
        {"plain", u"曹操", u"曹操", u"曹操"},
    };
    for (const bool results : {false, true}) {
        for (const auto& c : cases) {
            QTest::addRow("%s, %s", results ? "List2" : "List1", c.row)
                << results << QString::fromUtf16(c.name) << QString::fromUtf16(c.shown) << QString::fromUtf16(c.spoken);
        }
    }
}

// A control character in a name is shown by its name, so that CR LF does not
// run into the next row nor a TAB push the name out of sight; a screen reader
// hears it so too, and a byte that reads as nothing as that byte. The text
// itself stays as the file holds it.
void TestLists::controlsAndUnreadBytesAreNamed()
{
    QFETCH(bool, results);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    const QString plain = QStringLiteral("曹操");
    window::NameModel names;
    if (results) {
        search::ResultNames list;
        list.add(nameField(plain));
        list.add(nameField(name));
        names.setNames(list);
    } else {
        browse::NameEntries list;
        list.add(nameField(plain), 1);
        list.add(nameField(name), 2);
        names.setNames(list);
    }
    const QAbstractItemModel* model = &names;
    // List1 keeps the spaces that fill a name's field, unless names of
    // control characters take their room; List2 trims them.
    const auto filler = [&](const QString& text) {
        return results ? QString() : QString::fromLatin1(nameField(text).mid(text::encodeCp932(text).bytes.size()));
    };
    const QString kept = shown == name ? filler(name) : QString();
    window::installFontSubstitutions();
    window::NameList view;
    view.setFont(window::windowFont(window::kGothic, 9));
    view.setModel(&names);
    view.resize(105, 292);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QModelIndex row = model->index(1, 0);
    QCOMPARE(row.data(Qt::EditRole).toString(), name + filler(name));
    QCOMPARE(row.data(Qt::DisplayRole).toString(), shown + kept);
    QCOMPARE(view.sizeHintForIndex(row).height(), view.sizeHintForIndex(model->index(0, 0)).height());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(list);
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(list->child(1)->text(QAccessible::Name), spoken + kept);
    QCOMPARE(list->child(0)->text(QAccessible::Name), plain + filler(plain));
}

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
