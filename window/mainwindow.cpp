#include "window/mainwindow.h"

#include "browse/namemodel.h"
#include "store/rowfiles.h"
#include "window/canvas.h"
#include "window/cardedit.h"
#include "window/fonts.h"
#include "window/layout.h"
#include "window/messages.h"
#include "window/namelist.h"
#include "window/picture.h"
#include "window/settings.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QStringListModel>

// The pictures are compiled into this static library and must be registered.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace window {

const QString MainWindow::kTitle = QStringLiteral("Velunka");

namespace {

QFont fontOf(layout::Family family, double points)
{
    return windowFont(family == layout::Family::Mincho ? kMincho : kGothic, points);
}

void setBaseColour(QWidget* widget, quint32 bgr)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, layout::colour(bgr));
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry, const QFont& font)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    // A click on a label is not a click on the background.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

QPushButton* makeButton(QWidget* parent, const layout::Button& design)
{
    auto* button = new QPushButton(QString::fromUtf16(design.caption), parent);
    button->setObjectName(QLatin1String(design.name));
    button->setGeometry(design.geometry);
    button->setFont(windowFont(kGothic, design.points));
    button->setFocusPolicy(Qt::ClickFocus);
    const QColor c = layout::colour(design.colour);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                         " border: 2px outset %2; }"
                                         "QPushButton:pressed { border-style: inset; }"
                                         "QPushButton:disabled { color: #808080; }"
                                         "QPushButton:focus { outline: none; }")
                              .arg(c.name(), c.darker(130).name()));
    return button;
}

NameList* makeList(QWidget* parent, const char* name, const QString& accessibleName, const QRect& geometry,
                   quint32 colour, QAbstractItemModel* model)
{
    auto* list = new NameList(parent);
    list->setObjectName(QLatin1String(name));
    list->setAccessibleName(accessibleName);
    list->setGeometry(geometry);
    list->setFont(windowFont(kGothic, 9));
    list->setModel(model);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    setBaseColour(list, colour);
    return list;
}

} // namespace

MainWindow::MainWindow(const QDir& dataDir, std::unique_ptr<Messages> messages, QWidget* parent)
    : QMainWindow(parent), m_dataDir(dataDir), m_messages(std::move(messages))
{
    Q_ASSERT(m_messages);
    buildControls();
    buildMenu();
    startUp();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icon32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icon16.png"), QSize(16, 16));
    setWindowIcon(icon);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* canvas = new Canvas(this);
    m_canvas = canvas;
    canvas->setFixedSize(layout::kClientSize);
    canvas->setPicture(loadPicture(QStringLiteral(":/background.bmp")));
    canvas->setBackColour(layout::colour(layout::kDarkGrey));
    canvas->setPanel(layout::kShape1, layout::colour(layout::kTeal));
    setCentralWidget(canvas);
    connect(canvas, &Canvas::backgroundClicked, this, &MainWindow::hideNotice);

    // Field labels first, so the boxes lie above them.
    const QFont labelFont = windowFont(kMincho, 11.25);
    for (const layout::Label& design : layout::kLabels)
        makeLabel(canvas, design.name, QString::fromUtf16(design.caption), design.geometry, labelFont);

    // The card: 22 record boxes and 享年.
    QWidget* previous = nullptr;
    for (const layout::Box& design : layout::kBoxes) {
        const QString name = QLatin1String(design.name);
        QWidget* box;
        if (name == u"bikou") {
            m_bikou = new CardTextEdit(canvas);
            box = m_bikou;
        } else {
            auto* edit = new CardLineEdit(canvas);
            edit->setJapaneseInput(name != u"seinen" && name != u"botunen" && name != u"kyounen");
            edit->setFrame(true);
            box = edit;
            if (name == u"kyounen")
                m_kyounen = edit;
        }
        box->setObjectName(name);
        box->setGeometry(design.geometry);
        box->setFont(fontOf(design.family, design.points));
        setBaseColour(box, layout::kLightGrey);
        box->setAccessibleName(QStringLiteral("享年"));
        for (const store::FieldInfo& field : store::kFields) {
            if (name == QLatin1String(field.box)) {
                m_boxes[static_cast<size_t>(field.field)] = box;
                box->setAccessibleName(QString::fromUtf16(field.name));
            }
        }
        if (box == m_kyounen) {
            box->setFocusPolicy(Qt::ClickFocus);
        } else {
            box->setFocusPolicy(Qt::StrongFocus);
            if (previous)
                setTabOrder(previous, box);
            previous = box;
        }
    }

    m_list1Model = new NameModel(this);
    m_list2Model = new QStringListModel(this);
    m_list1 = makeList(canvas, "List1", QStringLiteral("人物一覧"), layout::kList1, layout::kPaleCream, m_list1Model);
    m_list1->setFocusPolicy(Qt::ClickFocus);
    m_list2 = makeList(canvas, "List2", QStringLiteral("検索結果"), layout::kList2, layout::kPalePeach, m_list2Model);
    m_list2->setFocusPolicy(Qt::StrongFocus);
    m_list2->hide();
    // Tab visits the result list between 備考 and 著作, only while it is shown.
    QWidget* saku = m_boxes[static_cast<size_t>(store::Field::Saku)];
    setTabOrder(m_bikou, m_list2);
    setTabOrder(m_list2, saku);
    connect(m_list1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::onList1Selected);
    connect(m_list2->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::onList2Selected);
    connect(m_list1, &NameList::reselected, this, &MainWindow::onList1Selected);
    connect(m_list2, &NameList::reselected, this, &MainWindow::onList2Selected);

    for (int i = 0; i < store::kRowFileCount; ++i) {
        m_rowButtons[static_cast<size_t>(i)] = makeButton(canvas, layout::kRowButtons[static_cast<size_t>(i)]);
        connect(m_rowButtons[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { onRowButton(i); });
    }
    m_command14 = makeButton(canvas, layout::kCommand14);
    m_command15 = makeButton(canvas, layout::kCommand15);
    m_command1 = makeButton(canvas, layout::kCommand1);
    m_command13 = makeButton(canvas, layout::kCommand13);
    m_command12 = makeButton(canvas, layout::kCommand12);
    m_command12->setIcon(QIcon(QStringLiteral(":/search.png")));
    m_command12->setIconSize(QSize(50, 40));
    m_command12->setAccessibleName(QStringLiteral("検索"));
    connect(m_command14, &QPushButton::clicked, this, &MainWindow::onCommand14Clicked);
    connect(m_command15, &QPushButton::clicked, this, &MainWindow::onCommand15Clicked);
    connect(m_command1, &QPushButton::clicked, this, &MainWindow::onCommand1Clicked);
    connect(m_command13, &QPushButton::clicked, this, &MainWindow::onCommand13Clicked);
    connect(m_command12, &QPushButton::clicked, this, &MainWindow::onCommand12Clicked);

    m_kensaku = new QLineEdit(canvas);
    m_kensaku->setObjectName(QStringLiteral("kensaku"));
    m_kensaku->setAccessibleName(QStringLiteral("検索語"));
    m_kensaku->setGeometry(layout::kKensaku);
    m_kensaku->setFont(windowFont(kGothic, 9.75));
    m_kensaku->setFocusPolicy(Qt::ClickFocus);
    m_lblken = makeLabel(canvas, "lblken", QStringLiteral("読みを入力"), layout::kLblken, windowFont(kGothic, 9));
    m_lblken->setAlignment(Qt::AlignCenter);

    // The notice box gets its text when ＨＰ first shows it: laying out a
    // line of Japanese is work that start-up need not do.
    m_text1 = new QLineEdit(canvas);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(layout::kText1);
    m_text1->setFont(windowFont(kGothic, 11.25));
    m_text1->setFocusPolicy(Qt::ClickFocus);
    setBaseColour(m_text1, layout::kLightBlue);
    m_text1->hide();

    setEditingButtons(false, false, false, false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QString MainWindow::rowPath(const QString& fileName) const
{
    return store::rowFilePath(m_dataDir, fileName);
}

void MainWindow::inform(const QString& title, const QString& text, QMessageBox::Icon icon)
{
    m_messages->show(this, icon, title, text, QMessageBox::Ok);
}

bool MainWindow::askYesNo(const QString& title, const QString& text)
{
    return m_messages->show(this, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void MainWindow::beep()
{
    m_messages->beep();
}

void MainWindow::reportReadError(const QString& fileName, const QString& reason)
{
    reportFileError(QStringLiteral("「%1」を読み込めませんでした。").arg(fileName), reason);
}

void MainWindow::reportSaveError(const QString& fileName, const QString& reason)
{
    reportFileError(QStringLiteral("「%1」を保存できませんでした。").arg(fileName), reason);
}

void MainWindow::reportFileError(QString text, const QString& reason)
{
    if (!reason.isEmpty())
        text += QStringLiteral("\n(%1)").arg(reason);
    inform(QStringLiteral("エラー"), text, QMessageBox::Critical);
}

QString MainWindow::boxText(store::Field field) const
{
    if (field == store::Field::Bikou)
        return m_bikou->text();
    return static_cast<QLineEdit*>(m_boxes[static_cast<size_t>(field)])->text();
}

void MainWindow::setBoxText(store::Field field, const QString& text)
{
    if (field == store::Field::Bikou)
        m_bikou->setText(text);
    else
        static_cast<QLineEdit*>(m_boxes[static_cast<size_t>(field)])->setText(text);
}

store::PersonRecord MainWindow::card() const
{
    store::PersonRecord record;
    for (const store::FieldInfo& info : store::kFields)
        record[info.field] = boxText(info.field);
    return record;
}

// Empties the card and the search box. The notice box keeps its text, so
// that ＨＰ always has something to show.
void MainWindow::tclear()
{
    for (const store::FieldInfo& info : store::kFields)
        setBoxText(info.field, QString());
    m_kyounen->clear();
    m_kensaku->clear();
}

void MainWindow::setEditingButtons(bool command1, bool command15, bool command13, bool command14)
{
    m_command1->setEnabled(command1);
    m_command15->setEnabled(command15);
    m_command13->setEnabled(command13);
    m_command14->setEnabled(command14);
}

} // namespace window
