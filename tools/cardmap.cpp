// Draws a map of the card: the real window, offscreen, on a copy of a data
// folder, with the card of the fourth person of the first row shown (as in
// docs/screenshot.png); every box of the card is outlined and tagged with the
// name of the field it shows, at the place the window gives the box.
//
// Usage: velunka_cardmap <data folder> <out.png> [scale]   (scripts/card-map.sh)
// The window is drawn at the scale given (QT_SCALE_FACTOR, 2 if not given),
// so that the picture stays sharp when a page shows it smaller or larger.

#include "core/cardfile.h"
#include "store/personrecord.h"
#include "window/app.h"
#include "window/fonts.h"
#include "window/layout.h"
#include "window/mainwindow.h"
#include "window/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The fourth person of あ行: a card with most boxes filled.
constexpr int kShownRow = 3;

// Tags: a pale amber that lets the box show through, dark text.
const QColor kTagFill(255, 214, 64, 225);
const QColor kTagEdge(110, 70, 0);
const QColor kTagInk(20, 20, 20);
const QColor kOutline(255, 176, 0);
constexpr int kTagPaddingX = 2;
constexpr int kTagPaddingY = 1;
constexpr int kOutlineWidth = 2; // drawn just outside the box
constexpr int kGap = 2;          // between a tag and what it must not cover

static_assert(window::layout::kBoxes.size() == store::kFieldCount + 1,
              "every box of the card is a field's box or 享年: name any new one here");

// Why no picture was made. Thrown outside the event loop only, so that the
// window and the copy of the data folder are gone before the tool ends.
struct Failure
{
    QString why;
};

[[noreturn]] void fail(const QString& why)
{
    throw Failure{why};
}

// What the window says would stand over the card: no message is expected, and
// any one is kept to fail on (answered No where it asks).
class KeptMessages final : public window::Messages
{
public:
    explicit KeptMessages(QStringList* said) : m_said(said) {}

    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override
    {
        m_said->append(text);
        return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    void beep() override { m_said->append(QStringLiteral("(a beep)")); }

private:
    QStringList* m_said;
};

void failOnMessages(const QStringList& said)
{
    if (!said.isEmpty())
        fail(QStringLiteral("the window said: ") + said.join(u'\n'));
}

struct Tag
{
    QString name;
    QRect box;   // in the window
    QRect place; // where the tag is drawn
};

QRect rectIn(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where the text a box shows ends on the right, in the window.
int textEnd(const QWidget* box, const QRect& rect)
{
    QStringList lines;
    int inset = 2; // the line edit's own margin, at most
    if (const auto* edit = qobject_cast<const QLineEdit*>(box)) {
        lines.append(edit->text());
    } else if (const auto* notes = qobject_cast<const QPlainTextEdit*>(box)) {
        lines = notes->toPlainText().split(u'\n');
        inset = 6; // the frame and the document's margin
    }
    int widest = 0;
    for (const QString& line : std::as_const(lines))
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(line));
    return rect.left() + inset + widest;
}

// What a tag may not cover: the other controls of the window, and of a label
// the caption only (labels are wider than what they show).
QList<QRect> obstacles(const QWidget* window, const QWidget* canvas)
{
    QList<QRect> found;
    for (const QWidget* child : canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        const QRect rect = rectIn(child, window);
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            const QFontMetrics metrics = label->fontMetrics();
            const int width = metrics.horizontalAdvance(label->text());
            const int height = metrics.height();
            const int left =
                label->alignment().testFlag(Qt::AlignHCenter) ? rect.center().x() - width / 2 : rect.left();
            const int top = label->alignment().testFlag(Qt::AlignVCenter) ? rect.center().y() - height / 2 : rect.top();
            found.append(QRect(left, top, width, height));
        } else {
            found.append(rect);
        }
    }
    return found;
}

bool clear(const QRect& place, const QList<QRect>& others)
{
    const QRect wide = place.adjusted(-kGap, -kGap, kGap, kGap);
    return std::none_of(others.begin(), others.end(), [&](const QRect& other) { return wide.intersects(other); });
}

// Inside the box at its right end, when the box's text leaves room there;
// else just right of the box, above it or below it, right-aligned; else
// inside after all.
QRect placeTag(const QSize& size, const QRect& box, int textRight, const QRect& bounds, const QList<QRect>& controls,
               const QList<QRect>& tags)
{
    const int inRight = box.right() - kGap - size.width() + 1;
    const bool tall = box.height() >= 2 * size.height();
    const int inTop = tall ? box.top() + kGap : box.center().y() - size.height() / 2 + 1;
    const QRect inside(QPoint(inRight, inTop), size);
    if (inside.left() > textRight + kGap && clear(inside, tags))
        return inside;

    // Other boxes count with their outlines.
    QList<QRect> others = tags;
    for (const QRect& control : controls) {
        if (control != box)
            others.append(control.adjusted(-kOutlineWidth, -kOutlineWidth, kOutlineWidth, kOutlineWidth));
    }
    const int beyond = kOutlineWidth + kGap;
    const QRect outside[] = {
        QRect(QPoint(box.right() + 1 + beyond, box.center().y() - size.height() / 2 + 1), size),
        QRect(QPoint(inRight, box.top() - size.height() + kGap), size),
        QRect(QPoint(inRight, box.bottom() + 1 - kGap), size),
    };
    for (const QRect& place : outside) {
        if (bounds.contains(place) && clear(place, others))
            return place;
    }
    return inside;
}

void copyRowFiles(const QDir& from, const QDir& to)
{
    const QStringList names = from.entryList({QStringLiteral("*.txt")}, QDir::Files);
    if (names.isEmpty())
        fail(QStringLiteral("no row files in ") + from.path());
    for (const QString& name : names) {
        if (!QFile::copy(from.filePath(name), to.filePath(name)))
            fail(QStringLiteral("cannot copy ") + from.filePath(name));
    }
}

// The window on a copy of the row files in data, the card shown, the map
// drawn over the window's picture and saved as PNG at out.
void drawCardMap(const QDir& data, const QString& out)
{
    QTemporaryDir work;
    if (!work.isValid())
        fail(QStringLiteral("no temporary folder: ") + work.errorString());
    copyRowFiles(data, QDir(work.path()));

    QStringList said;
    window::MainWindow w(std::make_unique<core::CardFile>(QDir(work.path())), std::make_unique<KeptMessages>(&said));
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        fail(QStringLiteral("the window was not shown"));
    failOnMessages(said);

    // Open the card as a user does: a click on the name.
    auto* names = w.findChild<QListView*>(QStringLiteral("List1"));
    if (!names || !names->model() || names->model()->rowCount() <= kShownRow)
        fail(QStringLiteral("the first row has fewer than %1 persons").arg(kShownRow + 1));
    const QModelIndex entry = names->model()->index(kShownRow, 0);
    names->scrollTo(entry);
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualRect(entry).center());
    QCoreApplication::processEvents();
    failOnMessages(said);
    const auto* nameBox = w.findChild<QLineEdit*>(QLatin1String(window::layout::boxName(store::Field::Namae)));
    if (!nameBox || nameBox->text().trimmed() != entry.data().toString().trimmed())
        fail(QStringLiteral("the card of %1 was not shown").arg(entry.data().toString()));
    // No caret or focus frame in the picture.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QCoreApplication::processEvents();

    // The boxes by the names the window gives them.
    QList<std::pair<QString, const char*>> boxes;
    for (const store::FieldInfo& info : store::kFields)
        boxes.append({QString::fromUtf16(info.name), window::layout::boxName(info.field)});
    boxes.append({QStringLiteral("享年"), "kyounen"});

    const QWidget* canvas = w.centralWidget();
    const QList<QRect> controls = obstacles(&w, canvas);
    const QRect bounds = rectIn(canvas, &w);
    const QFont tagFont = window::windowFont(window::kGothic, 9);
    const QFontMetrics tagMetrics(tagFont);
    QList<Tag> tags;
    QList<QRect> placed;
    for (const auto& [name, objectName] : boxes) {
        const auto* box = w.findChild<QWidget*>(QLatin1String(objectName));
        if (!box || !box->isVisible())
            fail(QStringLiteral("the window shows no box %1").arg(QLatin1String(objectName)));
        const QRect rect = rectIn(box, &w);
        const QSize size(tagMetrics.horizontalAdvance(name) + 2 * kTagPaddingX, tagMetrics.height() + 2 * kTagPaddingY);
        const int textRight = textEnd(box, rect);
        const QRect place = placeTag(size, rect, textRight, bounds, controls, placed);
        if (place.left() <= textRight && place.top() < rect.bottom() && place.bottom() > rect.top())
            std::fprintf(stderr, "velunka_cardmap: the tag %s covers the end of the box's text\n", qPrintable(name));
        for (const QRect& other : std::as_const(placed)) {
            if (other.intersects(place))
                fail(QStringLiteral("no room for the tag %1").arg(name));
        }
        tags.append({name, rect, place});
        placed.append(place);
    }

    QPixmap picture = w.grab();
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Every outline first, so that none crosses a tag.
        painter.setPen(QPen(kOutline, kOutlineWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal half = kOutlineWidth / 2.0;
        for (const Tag& tag : std::as_const(tags))
            painter.drawRect(QRectF(tag.box).adjusted(-half, -half, half, half));
        painter.setFont(tagFont);
        for (const Tag& tag : std::as_const(tags)) {
            painter.setPen(QPen(kTagEdge, 1));
            painter.setBrush(kTagFill);
            painter.drawRoundedRect(QRectF(tag.place).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            painter.setPen(kTagInk);
            painter.drawText(tag.place, Qt::AlignCenter, tag.name);
        }
    }
    if (!picture.save(out, "PNG"))
        fail(QStringLiteral("cannot write ") + out);
}

} // namespace

int main(int argc, char* argv[])
{
    const QByteArray scale = argc == 4 ? QByteArray(argv[3]) : QByteArrayLiteral("2");
    bool scaleRead = false;
    const double scaleValue = scale.toDouble(&scaleRead);
    if ((argc != 3 && argc != 4) || !scaleRead || scaleValue <= 0) {
        std::fprintf(stderr, "usage: velunka_cardmap <data folder> <out.png> [scale]\n");
        return 2;
    }
    // The same picture on any machine, with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", scale);
    QApplication app(argc, argv);
    window::setUpApplication(app);
    const QString out = QString::fromLocal8Bit(argv[2]);
    try {
        drawCardMap(QDir(QString::fromLocal8Bit(argv[1])), out);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "velunka_cardmap: %s\n", qPrintable(failure.why));
        return 1;
    }
    std::printf("Saved %s\n", qPrintable(out));
    return 0;
}
