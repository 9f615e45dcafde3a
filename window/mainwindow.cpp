/*
 * Builds the fixed-size window from the layout tables: a canvas with the background picture,
 * labels, the card's boxes, two name lists, the buttons, the search box and a hidden notice box.
 * It then makes the three handlers. They share one WindowParts that refers to the card file, the
 * CardView and the Dialogs, and the controls' signals are connected to them. updateActions, run at
 * start and again on each editingChanged, alone decides which editing buttons are enabled. The
 * constructor builds the controls, then the menu, then runs startUp.
 */
#include "window/mainwindow.h"

#include "core/settings.h"
#include "window/browsehandler.h"
#include "window/canvas.h"
#include "window/cardedit.h"
#include "window/cardview.h"
#include "window/edithandler.h"
#include "window/fonts.h"
#include "window/layout.h"
#include "window/messages.h"
#include "window/namelist.h"
#include "window/namemodel.h"
#include "window/picture.h"
#include "window/searchhandler.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>

// The pictures are compiled into this static library and must be registered.
static void initResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level function.
    Q_INIT_RESOURCE(resources);
}

namespace window {

namespace {

// The room QLineEdit keeps on either side of its text, inside the frame.
constexpr int kLineEditMargin = 2;

QFont fontOf(layout::Family family, double points)
{
    // Mincho maps to kMincho and every other family to kGothic.
    return windowFont(family == layout::Family::Mincho ? kMincho : kGothic, points);
}

void setBaseColour(QWidget* widget, quint32 bgr)
{
    // Base paints the area under the text. Setting Text to black as well keeps it readable on the
    // light design colours, whatever the platform's palette.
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
    // Captions are drawn in white over the dark canvas.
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
    // Buttons take focus only from a click, so Tab moves only through the boxes and the result
    // list.
    button->setFocusPolicy(Qt::ClickFocus);
    const QColor c = layout::colour(design.colour);
    // For kLightBlue, c.name() is "#c0c0ff" and the border is that colour made darker by a factor
    // of 1.3. Pressed turns the border inset, disabled greys the caption, and focus draws no
    // outline.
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
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With single selection, a selectionChanged carries at most one deselected row, which the
    // handlers' replaced() relies on.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    setBaseColour(list, colour);
    return list;
}

} // namespace

// m_dialogs takes the window as parent for every message box it shows.
MainWindow::MainWindow(std::unique_ptr<core::CardFile> cards, std::unique_ptr<Messages> messages, QWidget* parent)
    : QMainWindow(parent), m_cards(std::move(cards)), m_dialogs(this, std::move(messages))
{
    // buildControls ends by making the handlers, so the controls must come first. startUp runs
    // last, with everything in place.
    buildControls();
    buildMenu();
    startUp();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    showTitle();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icon32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icon16.png"), QSize(16, 16));
    setWindowIcon(icon);
    // Maximize is left out of the hints, so the window offers only minimize and close.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* canvas = new Canvas(this);
    m_canvas = canvas;
    canvas->setFixedSize(layout::kClientSize);
    canvas->setPicture(loadPicture(QStringLiteral(":/background.bmp")));
    canvas->setBackColour(qint32(layout::kDarkGrey));
    canvas->setPanel(layout::kSearchPanel, layout::colour(layout::kTeal));
    setCentralWidget(canvas);
    // A click on bare canvas hides the notice. Labels stop their clicks from reaching the canvas.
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
        // 備考 is the one multi-line box, kept in m_notesBox for the tab order below.
        if (name == u"bikou") {
            m_notesBox = new CardTextEdit(canvas);
            box = m_notesBox;
        } else {
            auto* edit = new CardLineEdit(canvas);
            // Japanese input stays off for 生年, 没年 and 享年.
            edit->setJapaneseInput(name != u"seinen" && name != u"botunen" && name != u"kyounen");
            // The boxes are narrow for their fonts (two kanji fill 区分, five
            // 関係): no frame and no inner margin, so the text has all the room.
            edit->setFrame(false);
            // The negative margins cancel the 2 pixels QLineEdit keeps on each side.
            edit->setTextMargins(-kLineEditMargin, 0, -kLineEditMargin, 0);
            box = edit;
            if (name == u"kyounen")
                m_ageBox = edit;
        }
        box->setObjectName(name);
        box->setGeometry(design.geometry);
        box->setFont(fontOf(design.family, design.points));
        setBaseColour(box, layout::kLightGrey);
        // Every box is first named 享年. The loop below renames each box that shows a field, so only
        // kyounen, which is in no entry of kFieldBoxes, keeps this name.
        box->setAccessibleName(QStringLiteral("享年"));
        // Each box is compared with every field's box name. A box that matches none, kyounen,
        // stays out of m_boxes.
        for (const store::FieldInfo& field : store::kFields) {
            if (name == QLatin1String(layout::boxName(field.field))) {
                m_boxes[static_cast<size_t>(field.field)] = box;
                box->setAccessibleName(QString::fromUtf16(field.name));
            }
        }
        // kyounen takes focus only by a click and is left out of the chain. The others are chained
        // in kBoxes order.
        if (box == m_ageBox) {
            box->setFocusPolicy(Qt::ClickFocus);
        } else {
            box->setFocusPolicy(Qt::StrongFocus);
            if (previous)
                setTabOrder(previous, box);
            previous = box;
        }
    }

    // Two separate models, so a search never disturbs the full name list.
    m_nameModel = new NameModel(this);
    m_resultModel = new NameModel(this);
    m_nameList =
        makeList(canvas, "List1", QStringLiteral("人物一覧"), layout::kNameList, layout::kPaleCream, m_nameModel);
    // Tab skips the name list but stops at the result list. The result list, hidden here, is
    // skipped until it is shown.
    m_nameList->setFocusPolicy(Qt::ClickFocus);
    m_resultList =
        makeList(canvas, "List2", QStringLiteral("検索結果"), layout::kResultList, layout::kPalePeach, m_resultModel);
    m_resultList->setFocusPolicy(Qt::StrongFocus);
    m_resultList->hide();
    // Tab visits the result list between 備考 and 著作, only while it is shown.
    QWidget* saku = m_boxes[static_cast<size_t>(store::Field::Saku)];
    // This replaces the 備考 to 著作 link made in the loop, putting the result list between them.
    setTabOrder(m_notesBox, m_resultList);
    setTabOrder(m_resultList, saku);
    // The same index picks the design and, below, the row passed to onRowButton, so button order
    // is row-file order.
    for (int row = 0; row < int(m_rowButtons.size()); ++row)
        m_rowButtons[static_cast<size_t>(row)] = makeButton(canvas, layout::kRowButtons[static_cast<size_t>(row)]);
    m_editingButtons.newCard = makeButton(canvas, layout::kNewButton);
    m_editingButtons.registration = makeButton(canvas, layout::kRegisterButton);
    m_editingButtons.overwrite = makeButton(canvas, layout::kOverwriteButton);
    m_editingButtons.deletion = makeButton(canvas, layout::kDeleteButton);
    m_searchButton = makeButton(canvas, layout::kSearchButton);
    m_searchButton->setIcon(QIcon(QStringLiteral(":/search.png")));
    m_searchButton->setIconSize(QSize(50, 40));
    m_searchButton->setAccessibleName(QStringLiteral("検索"));

    m_searchBox = new QLineEdit(canvas);
    m_searchBox->setObjectName(QStringLiteral("kensaku"));
    m_searchBox->setAccessibleName(QStringLiteral("検索語"));
    m_searchBox->setGeometry(layout::kSearchBox);
    m_searchBox->setFont(windowFont(kGothic, 9.75));
    m_searchBox->setFocusPolicy(Qt::ClickFocus);
    // Enter in the search box searches, as the search button does.
    connect(m_searchBox, &QLineEdit::returnPressed, m_searchButton, &QPushButton::click);
    m_searchPrompt =
        makeLabel(canvas, "lblken", QStringLiteral("読みを入力"), layout::kSearchPrompt, windowFont(kGothic, 9));
    m_searchPrompt->setAlignment(Qt::AlignCenter);
    // Never shown. SearchHandler is given it among its controls.
    m_recordNumber = new QLabel(canvas);
    m_recordNumber->setObjectName(QStringLiteral("num"));
    m_recordNumber->hide();

    // The notice box gets its text when ＨＰ first shows it: laying out a
    // line of Japanese is work that start-up need not do.
    m_noticeBox = new QLineEdit(canvas);
    m_noticeBox->setObjectName(QStringLiteral("Text1"));
    m_noticeBox->setGeometry(layout::kNoticeBox);
    m_noticeBox->setFont(windowFont(kGothic, 11.25));
    m_noticeBox->setFocusPolicy(Qt::ClickFocus);
    setBaseColour(m_noticeBox, layout::kLightBlue);
    m_noticeBox->hide();

    // Locks the window to the size of its central widget, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    makeHandlers();
}

// The handlers, and the controls' signals to them. Each handler runs to its
// end before the next event is taken.
void MainWindow::makeHandlers()
{
    // WindowParts holds references to *m_cards, *m_card and m_dialogs, so these members must
    // outlive the handlers.
    m_card = std::make_unique<CardView>(m_boxes, m_ageBox, m_searchBox);
    const WindowParts parts{*m_cards, *m_card, m_dialogs};
    // BrowseHandler is made before EditHandler, which keeps a reference to it.
    m_browse = std::make_unique<BrowseHandler>(parts, m_nameList, m_nameModel, m_resultList);
    m_edit = std::make_unique<EditHandler>(parts, *m_browse);
    m_search =
        std::make_unique<SearchHandler>(parts, SearchHandler::Controls{m_nameList, m_resultList, m_resultModel,
                                                                       m_searchBox, m_searchPrompt, m_recordNumber});

    // Called once now as well, so the buttons start in the card file's current state before any
    // change.
    connect(m_cards.get(), &core::CardFile::editingChanged, this, &MainWindow::updateActions);
    updateActions();

    // A list's handler learns which entry the new choice replaced, to go back to it.
    const auto replaced = [](const QItemSelection& deselected) {
        // Nothing deselected gives nullopt. Otherwise the row of the single deselected entry is
        // taken: choosing row 5 while row 2 was chosen passes 2.
        return deselected.isEmpty() ? std::nullopt : std::optional<int>(deselected.indexes().first().row());
    };
    connect(m_nameList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, replaced](const QItemSelection&, const QItemSelection& deselected) {
                m_browse->onNameSelected(replaced(deselected));
            });
    connect(m_resultList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, replaced](const QItemSelection&, const QItemSelection& deselected) {
                m_search->onResultSelected(replaced(deselected));
            });
    // Each list's reselected signal goes to the handler of that list: the name list to browse, the
    // result list to search.
    connect(m_nameList, &NameList::reselected, this, [this] { m_browse->onNameReselected(); });
    connect(m_resultList, &NameList::reselected, this, [this] { m_search->onResultReselected(); });
    for (int row = 0; row < int(m_rowButtons.size()); ++row)
        connect(m_rowButtons[static_cast<size_t>(row)], &QPushButton::clicked, this,
                [this, row] { m_browse->onRowButton(row); });
    connect(m_editingButtons.newCard, &QPushButton::clicked, this, [this] { m_edit->onNewClicked(); });
    connect(m_editingButtons.registration, &QPushButton::clicked, this, [this] { m_edit->onRegisterClicked(); });
    connect(m_editingButtons.overwrite, &QPushButton::clicked, this, [this] { m_edit->onOverwriteClicked(); });
    connect(m_editingButtons.deletion, &QPushButton::clicked, this, [this] { m_edit->onDeleteClicked(); });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { m_search->onSearchClicked(); });
}

// A folder nobody may write offers no editing, whatever is on the card.
void MainWindow::updateActions()
{
    using OnCard = core::CardFile::OnCard;
    // Chosen enables 上書, 削除 and 新規. NewCard enables 登録 and 新規. Nothing, which a read-only folder
    // always gives, disables all four.
    const OnCard onCard = m_cards->isReadOnly() ? OnCard::Nothing : m_cards->onCard();
    m_editingButtons.overwrite->setEnabled(onCard == OnCard::Chosen);
    m_editingButtons.registration->setEnabled(onCard == OnCard::NewCard);
    m_editingButtons.deletion->setEnabled(onCard == OnCard::Chosen);
    m_editingButtons.newCard->setEnabled(onCard != OnCard::Nothing);
}

} // namespace window
