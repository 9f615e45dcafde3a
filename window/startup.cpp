// Start-up, the settings file, the notice box and the end of the program.

#include "window/mainwindow.h"

#include "store/rowfiles.h"
#include "window/canvas.h"
#include "window/layout.h"
#include "window/settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenuBar>

namespace window {

void MainWindow::buildMenu()
{
    QMenu* mnuken = menuBar()->addMenu(QStringLiteral("検索オプション"));
    mnuken->setObjectName(QStringLiteral("mnuken"));
    struct Entry
    {
        const char* name;
        const char16_t* caption;
        int kop;
    };
    // In menu order; the mode numbers do not follow it.
    static constexpr Entry kEntries[] = {
        {"mnuyomi", u"読み検索", 1}, {"mnunamae", u"名前検索", 2},  {"mnuaza", u"字検索", 6},
        {"mnukani", u"官位検索", 3}, {"mnusyu2", u"出身州検索", 8}, {"mnusyu", u"出身地検索", 5},
        {"mnugoku", u"語句検索", 4}, {"mnucho", u"著作検索", 7},
    };
    for (const Entry& entry : kEntries) {
        QAction* action = mnuken->addAction(QString::fromUtf16(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        const int kop = entry.kop;
        connect(action, &QAction::triggered, this, [this, kop] { onSearchMode(kop); });
    }
    QAction* mnuhp = menuBar()->addAction(QStringLiteral("ＨＰ"));
    mnuhp->setObjectName(QStringLiteral("mnuhp"));
    connect(mnuhp, &QAction::triggered, this, &MainWindow::showNotice);
    QAction* mnuend = menuBar()->addAction(QStringLiteral("終了"));
    mnuend->setObjectName(QStringLiteral("mnuend"));
    connect(mnuend, &QAction::triggered, this, &MainWindow::endProgram);
}

void MainWindow::startUp()
{
    m_n = 1;
    m_fname = store::rowFileName(0);
    listload();
    m_n = 1;
    m_kop = 1;
    if (const std::optional<qint32> colour = readBackColour(m_dataDir.filePath(kSettingsFile))) {
        m_backColour = *colour;
        static_cast<Canvas*>(m_canvas)->setBackColour(layout::colour(quint32(m_backColour)));
    }
    // The top-left of the client area, below the menu bar, at its design place.
    setGeometry(QRect(layout::kClientPosition - QPoint(0, menuBar()->sizeHint().height()), sizeHint()));
    m_boxes[static_cast<size_t>(store::Field::Namae)]->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A settings file that cannot be written is passed over; the program ends.
    writeBackColour(m_dataDir.filePath(kSettingsFile), m_backColour);
    event->accept();
}

void MainWindow::endProgram()
{
    close();
    QCoreApplication::quit();
}

namespace {

// The notice that ＨＰ shows: one line across the top of the window.
const QString kNotice = QStringLiteral("Velunka　中国古代人物カード　— 背景をクリックすると閉じます");

} // namespace

// The first ＨＰ gives the box its text; after that it keeps what it holds,
// typed into or not.
void MainWindow::showNotice()
{
    if (!m_noticeFilled) {
        m_text1->setText(kNotice);
        m_noticeFilled = true;
    }
    m_text1->raise();
    m_text1->show();
}

void MainWindow::hideNotice()
{
    m_text1->hide();
}

} // namespace window
