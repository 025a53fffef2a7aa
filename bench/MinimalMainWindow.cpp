// The yardsticks of the start benchmark. Without arguments: the least a Qt Widgets program does
// to show a main window. With --furnished: a main window with what the program's has, made the
// plain Qt way (a menu bar of five menus, a toolbar of 17 buttons, a status bar with four
// labels, a multiple-document area with one window of a few controls), to show what Qt's own
// first text, icons and bars cost before a window maps.
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

void Furnish(QMainWindow& window) {
    for (const char* title : {"&File", "&Edit", "&View", "&Window", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 0; i < 8; ++i) {
            menu->addAction(QStringLiteral("Item &%1\tCtrl+%1").arg(i));
        }
    }
    QToolBar* toolBar = window.addToolBar(QStringLiteral("Toolbar"));
    QImage strip(16 * 17, 16, QImage::Format_ARGB32);
    strip.fill(Qt::darkCyan);
    for (int i = 0; i < 17; ++i) {
        QAction* action = toolBar->addAction(QIcon(QPixmap::fromImage(strip.copy(i * 16, 0, 16, 16))),
                                             QStringLiteral("Button %1").arg(i));
        action->setStatusTip(QStringLiteral("What button %1 does").arg(i));
    }
    window.addToolBar(Qt::LeftToolBarArea, toolBar);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")), 1);
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        window.statusBar()->addPermanentWidget(new QLabel(QString::fromLatin1(indicator)));
    }
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Tag line:")));
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Preview")));
    QMdiSubWindow* child = area->addSubWindow(form);
    child->setWindowTitle(QStringLiteral("Gest1"));
    child->show();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(640, 480);
    if (argc > 1 && std::strcmp(argv[1], "--furnished") == 0) {
        Furnish(window);
    }
    window.show();
    return application.exec();
}
