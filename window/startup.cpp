// Start-up, the settings file, the notice box and the end of the program.

#include "window/mainwindow.h"

#include "core/settings.h"
#include "window/browsehandler.h"
#include "window/canvas.h"
#include "window/cardview.h"
#include "window/layout.h"
#include "window/messages.h"
#include "window/searchhandler.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>

namespace window {

void MainWindow::buildMenu()
{
    QMenu* mnuken = menuBar()->addMenu(QStringLiteral("検索オプション"));
    mnuken->setObjectName(QStringLiteral("mnuken"));
    struct Entry
    {
        const char* name;
        const char16_t* caption;
        search::SearchMode mode;
    };
    // In menu order; the mode numbers do not follow it.
    using search::SearchMode;
    static constexpr Entry kEntries[] = {
        {"mnuyomi", u"読み検索", SearchMode::Reading},    {"mnunamae", u"名前検索", SearchMode::Name},
        {"mnuaza", u"字検索", SearchMode::Azana},         {"mnukani", u"官位検索", SearchMode::Kani},
        {"mnusyu2", u"出身州検索", SearchMode::Province}, {"mnusyu", u"出身地検索", SearchMode::Place},
        {"mnugoku", u"語句検索", SearchMode::Phrase},     {"mnucho", u"著作検索", SearchMode::Works},
    };
    for (const Entry& entry : kEntries) {
        QAction* action = mnuken->addAction(QString::fromUtf16(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        const SearchMode mode = entry.mode;
        connect(action, &QAction::triggered, this, [this, mode] { m_search->onSearchModeChosen(mode); });
    }
    QAction* mnuhp = menuBar()->addAction(QStringLiteral("ＨＰ"));
    mnuhp->setObjectName(QStringLiteral("mnuhp"));
    connect(mnuhp, &QAction::triggered, this, &MainWindow::showNotice);
    QAction* mnuend = menuBar()->addAction(QStringLiteral("終了"));
    mnuend->setObjectName(QStringLiteral("mnuend"));
    connect(mnuend, &QAction::triggered, this, &MainWindow::endProgram);
    // Ctrl+Q ends the program as 終了 does; the menu bar itself shows no keys.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    connect(quit, &QShortcut::activated, mnuend, &QAction::trigger);
}

// In this order: the names of あ行.txt, the search mode, the back colour.
void MainWindow::startUp()
{
    m_browse->showNames(m_cards->loadRow(0));
    m_cards->setSearchMode(search::SearchMode::Reading);
    m_settingsFound = core::readSettingsFile(m_cards->dataDir().filePath(core::kSettingsFile));
    if (const std::optional<qint32> colour = m_settingsFound.colour)
        m_canvas->setBackColour(*colour);
    // The top-left of the client area, below the menu bar, at its design place.
    setGeometry(QRect(layout::kClientPosition - QPoint(0, menuBar()->sizeHint().height()), sizeHint()));
    m_card->focusName();
}

// A card the user typed into keeps the window open, unless they let it go.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_card->mayReplace(m_dialogs)) {
        event->ignore();
        return;
    }
    saveBackColour();
    event->accept();
}

// settei.txt is written only when it would change: a file that already gives
// the colour keeps its bytes, and one that could not be read keeps the
// user's colour rather than take the one used instead. A failed write is
// told; the program ends all the same.
void MainWindow::saveBackColour()
{
    const qint32 colour = m_canvas->backColour();
    if (m_cards->isReadOnly() || !core::colourNeedsWriting(m_settingsFound, colour))
        return;
    const QString path = m_cards->dataDir().absoluteFilePath(core::kSettingsFile);
    store::Fault fault;
    const bool written = core::writeBackColour(path, colour, &fault);
    // Written or not, a second close neither writes nor tells again.
    m_settingsFound = core::SettingsFile{core::SettingsFile::State::Read, colour, {}};
    if (!written)
        m_dialogs.showProblem({core::Problem::Kind::ColourNotSaved, path, fault});
}

// The folder the window holds, as desktop programs name the document they
// hold: "~/.local/share/velunka — Velunka".
void MainWindow::showTitle()
{
    QString title = core::displayPath(m_cards->dataDir().path()) + QStringLiteral(" — ") + core::kProgramTitle;
    if (m_cards->isReadOnly())
        title += QStringLiteral("（読み取り専用）");
    setWindowTitle(title);
}

void MainWindow::setFolderReadOnly(const store::Fault& why)
{
    m_cards->setReadOnly();
    showTitle();
    m_card->setReadOnly();
    m_dialogs.showProblem({core::Problem::Kind::FolderReadOnly, m_cards->dataDir().path(), why});
}

void MainWindow::endProgram()
{
    if (close())
        QCoreApplication::quit();
}

// The notice that ＨＰ shows: one line across the top of the window. The
// folder that holds the cards is in the title.
QString MainWindow::noticeText() const
{
    return QStringLiteral("Velunka　中国古代人物カード　— 背景をクリックすると閉じます");
}

// The first ＨＰ gives the box its text; after that it keeps what it holds,
// typed into or not.
void MainWindow::showNotice()
{
    if (!m_noticeFilled) {
        m_noticeBox->setText(noticeText());
        m_noticeBox->setCursorPosition(0);
        m_noticeFilled = true;
    }
    m_noticeBox->raise();
    m_noticeBox->show();
}

void MainWindow::hideNotice()
{
    m_noticeBox->hide();
}

} // namespace window
