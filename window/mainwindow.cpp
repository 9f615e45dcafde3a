#include "window/mainwindow.h"

#include "browse/namemodel.h"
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
#include <QScopeGuard>
#include <QStringListModel>

// The pictures are compiled into this static library and must be registered.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace window {

const QString MainWindow::kTitle = QStringLiteral("Velunka");

namespace {

// The room QLineEdit keeps on either side of its text, inside the frame.
constexpr int kLineEditMargin = 2;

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
    : QMainWindow(parent), m_cardFile(dataDir), m_messages(std::move(messages))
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
            m_notesBox = new CardTextEdit(canvas);
            box = m_notesBox;
        } else {
            auto* edit = new CardLineEdit(canvas);
            edit->setJapaneseInput(name != u"seinen" && name != u"botunen" && name != u"kyounen");
            // The boxes are narrow for their fonts (two kanji fill 区分, five
            // 関係): no frame and no inner margin, so the text has all the room.
            edit->setFrame(false);
            edit->setTextMargins(-kLineEditMargin, 0, -kLineEditMargin, 0);
            box = edit;
            if (name == u"kyounen")
                m_ageBox = edit;
        }
        box->setObjectName(name);
        box->setGeometry(design.geometry);
        box->setFont(fontOf(design.family, design.points));
        setBaseColour(box, layout::kLightGrey);
        box->setAccessibleName(QStringLiteral("享年"));
        for (const store::FieldInfo& field : store::kFields) {
            if (name == QLatin1String(layout::boxName(field.field))) {
                m_boxes[static_cast<size_t>(field.field)] = box;
                box->setAccessibleName(QString::fromUtf16(field.name));
            }
        }
        if (box == m_ageBox) {
            box->setFocusPolicy(Qt::ClickFocus);
        } else {
            box->setFocusPolicy(Qt::StrongFocus);
            if (previous)
                setTabOrder(previous, box);
            previous = box;
        }
    }

    m_nameModel = new NameModel(this);
    m_resultModel = new QStringListModel(this);
    m_nameList = makeList(canvas, "List1", QStringLiteral("人物一覧"), layout::kList1, layout::kPaleCream, m_nameModel);
    m_nameList->setFocusPolicy(Qt::ClickFocus);
    m_resultList =
        makeList(canvas, "List2", QStringLiteral("検索結果"), layout::kList2, layout::kPalePeach, m_resultModel);
    m_resultList->setFocusPolicy(Qt::StrongFocus);
    m_resultList->hide();
    // Tab visits the result list between 備考 and 著作, only while it is shown.
    QWidget* saku = m_boxes[static_cast<size_t>(store::Field::Saku)];
    setTabOrder(m_notesBox, m_resultList);
    setTabOrder(m_resultList, saku);
    const auto nameSelected = [this] { runHandler([this] { onNameSelected(); }); };
    const auto resultSelected = [this] { runHandler([this] { onResultSelected(); }); };
    connect(m_nameList->selectionModel(), &QItemSelectionModel::selectionChanged, this, nameSelected);
    connect(m_resultList->selectionModel(), &QItemSelectionModel::selectionChanged, this, resultSelected);
    connect(m_nameList, &NameList::reselected, this, nameSelected);
    connect(m_resultList, &NameList::reselected, this, resultSelected);

    for (int row = 0; row < int(m_rowButtons.size()); ++row) {
        QPushButton* button = makeButton(canvas, layout::kRowButtons[static_cast<size_t>(row)]);
        m_rowButtons[static_cast<size_t>(row)] = button;
        connect(button, &QPushButton::clicked, this, [this, row] { runHandler([this, row] { onRowButton(row); }); });
    }
    m_newButton = makeButton(canvas, layout::kCommand14);
    m_registerButton = makeButton(canvas, layout::kCommand15);
    m_overwriteButton = makeButton(canvas, layout::kCommand1);
    m_deleteButton = makeButton(canvas, layout::kCommand13);
    m_searchButton = makeButton(canvas, layout::kCommand12);
    m_searchButton->setIcon(QIcon(QStringLiteral(":/search.png")));
    m_searchButton->setIconSize(QSize(50, 40));
    m_searchButton->setAccessibleName(QStringLiteral("検索"));
    const std::pair<QPushButton*, void (MainWindow::*)()> handlers[] = {
        {m_newButton, &MainWindow::onNewClicked},
        {m_registerButton, &MainWindow::onRegisterClicked},
        {m_overwriteButton, &MainWindow::onOverwriteClicked},
        {m_deleteButton, &MainWindow::onDeleteClicked},
        {m_searchButton, &MainWindow::onSearchClicked},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this,
                [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });

    m_searchBox = new QLineEdit(canvas);
    m_searchBox->setObjectName(QStringLiteral("kensaku"));
    m_searchBox->setAccessibleName(QStringLiteral("検索語"));
    m_searchBox->setGeometry(layout::kKensaku);
    m_searchBox->setFont(windowFont(kGothic, 9.75));
    m_searchBox->setFocusPolicy(Qt::ClickFocus);
    // Enter in the search box searches, as the search button does.
    connect(m_searchBox, &QLineEdit::returnPressed, m_searchButton, &QPushButton::click);
    m_searchPrompt = makeLabel(canvas, "lblken", QStringLiteral("読みを入力"), layout::kLblken, windowFont(kGothic, 9));
    m_searchPrompt->setAlignment(Qt::AlignCenter);

    // The notice box gets its text when ＨＰ first shows it: laying out a
    // line of Japanese is work that start-up need not do.
    m_noticeBox = new QLineEdit(canvas);
    m_noticeBox->setObjectName(QStringLiteral("Text1"));
    m_noticeBox->setGeometry(layout::kText1);
    m_noticeBox->setFont(windowFont(kGothic, 11.25));
    m_noticeBox->setFocusPolicy(Qt::ClickFocus);
    setBaseColour(m_noticeBox, layout::kLightBlue);
    m_noticeBox->hide();

    setEditingState(EditingState::Idle);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::runHandler(const std::function<void()>& handler)
{
    if (m_handling)
        return;
    m_handling = true;
    const auto done = qScopeGuard([this] { m_handling = false; });
    handler();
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

// A refused card carries the title エラー, as a file that cannot be read or
// written does; an empty name the program's own title.
void MainWindow::showProblem(const Problem& problem)
{
    switch (problem.kind) {
    case Problem::Kind::EmptyName:
        inform(kTitle, problem.text(), QMessageBox::Warning);
        break;
    case Problem::Kind::CardRefused:
    case Problem::Kind::NotSynced:
    case Problem::Kind::ChangedWhileSaving:
        inform(QStringLiteral("エラー"), problem.text(), QMessageBox::Warning);
        break;
    default:
        inform(QStringLiteral("エラー"), problem.text(), QMessageBox::Critical);
    }
}

QString MainWindow::boxText(store::Field field) const
{
    if (field == store::Field::Bikou)
        return m_notesBox->text();
    return static_cast<QLineEdit*>(m_boxes[static_cast<size_t>(field)])->text();
}

void MainWindow::setBoxText(store::Field field, const QString& text)
{
    if (field == store::Field::Bikou)
        m_notesBox->setText(text);
    else
        static_cast<QLineEdit*>(m_boxes[static_cast<size_t>(field)])->setText(text);
}

// The card as the boxes hold it; a field the user left as it was shown is
// marked unchanged.
edit::Card MainWindow::currentCard() const
{
    edit::Card card;
    for (const store::FieldInfo& info : store::kFields) {
        card.texts[info.field] = boxText(info.field);
        card.unchanged[static_cast<size_t>(info.field)] =
            m_shownTexts && card.texts[info.field] == (*m_shownTexts)[info.field];
    }
    return card;
}

void MainWindow::showRecord(const store::PersonRecord& texts)
{
    for (const store::FieldInfo& info : store::kFields)
        setBoxText(info.field, texts[info.field]);
}

// The boxes may hold a text in their own form (備考 turns a lone LF into CR
// LF), so what they hold is what counts as shown.
void MainWindow::rememberShownTexts()
{
    store::PersonRecord shown;
    for (const store::FieldInfo& info : store::kFields)
        shown[info.field] = boxText(info.field);
    m_shownTexts = shown;
}

// Empties the card and the search box. The notice box keeps its text, so
// that ＨＰ always has something to show.
void MainWindow::clearCard()
{
    for (const store::FieldInfo& info : store::kFields)
        setBoxText(info.field, QString());
    m_ageBox->clear();
    m_searchBox->clear();
    m_shownTexts.reset();
}

void MainWindow::setEditingState(EditingState state)
{
    m_overwriteButton->setEnabled(state == EditingState::Selected);
    m_registerButton->setEnabled(state == EditingState::NewEntry);
    m_deleteButton->setEnabled(state == EditingState::Selected);
    m_newButton->setEnabled(state != EditingState::Idle);
}

} // namespace window
