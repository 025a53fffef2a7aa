#include <QApplication>
#include <QLabel>
#include <QTimer>

// Shows a window, then leaks 400 bytes in a timer's slot and quits. Run under LeakSanitizer with
// the tests' suppressions, it must be reported: the suppressions may hide what Qt and the system
// libraries keep, never a leak of the program's own code called from Qt's event loop.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Leak in a slot"));
    label.show();
    QTimer::singleShot(1, &label, [] {
        int* volatile leaked = new int[100];
        leaked[0] = 1;
        leaked = nullptr;
        QApplication::quit();
    });
    return QApplication::exec();
}
