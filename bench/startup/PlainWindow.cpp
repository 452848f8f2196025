// A plain Qt window of the main window's make-up (menu bar, three toolbars,
// a list pane beside the view pane, status bar), shown at full size: the
// floor of the program's start-up in startup_bench.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Builds a main window from bare Qt widgets, shows it at full size and runs the event loop until
// it is closed or the process is ended. Menus, toolbars, panes and status labels are filled with
// dummy entries, and nothing is connected to them, so the cost is that of Qt alone. The widgets
// are children of the window, which deletes them; the window is declared after the application and
// so goes before it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Welka 2000"));
    QMainWindow window;
    QStyle* style = QApplication::style();
    const QIcon icon = style->standardIcon(QStyle::SP_FileIcon);
    auto* menuBar = new QMenuBar(&window);
    for (int entries : {14, 3, 3, 2}) {
        QMenu* menu = menuBar->addMenu(QStringLiteral("Menu"));
        for (int i = 0; i < entries; ++i)
            menu->addAction(icon, QStringLiteral("Entry %1").arg(i));
    }
    window.setMenuBar(menuBar);
    // Adds one toolbar to the top area. A hidden bar is still built in full, with its actions and
    // combo boxes, so its cost counts in the start-up.
    const auto toolbar = [&](int buttons, int combos, bool visible) {
        auto* bar = new QToolBar(QStringLiteral("bar"), &window);
        bar->setIconSize(QSize(24, 24));
        for (int i = 0; i < buttons; ++i)
            bar->addAction(icon, QStringLiteral("Tool %1").arg(i));
        for (int i = 0; i < combos; ++i) {
            auto* combo = new QComboBox(bar);
            combo->setEditable(true);
            for (int item = 0; item < 10; ++item)
                combo->addItem(QString::number(item));
            bar->addWidget(combo);
        }
        window.addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(visible);
    };
    toolbar(8, 0, true);
    toolbar(8, 0, false);
    toolbar(24, 4, false);

    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, central);
    auto* list = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(list);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QToolButton(list);
        item->setIcon(icon);
        item->setIconSize(QSize(32, 32));
        item->setText(QStringLiteral("View %1").arg(i));
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        listLayout->addWidget(item);
    }
    listLayout->addStretch();
    splitter->addWidget(list);
    splitter->addWidget(new QWidget(splitter));
    // The sizes work as proportions: on a wider splitter the extra space is shared out by their
    // relative weight.
    splitter->setSizes({150, 1000});
    // Stretch 1 gives the spare height to the panes; the status row, added without stretch, keeps
    // its own height.
    layout->addWidget(splitter, 1);
    auto* status = new QWidget(central);
    auto* statusLayout = new QHBoxLayout(status);
    for (int i = 0; i < 7; ++i)
        statusLayout->addWidget(new QLabel(QStringLiteral("Panel %1").arg(i), status));
    layout->addWidget(status);
    window.setCentralWidget(central);
    // Fills the screen even where no window manager is there to carry out the request to maximize.
    if (const QScreen* screen = QApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
