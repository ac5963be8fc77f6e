// The Qt 6 Widgets hello-world that the start-up benchmark measures the desktop program against: one
// main window with a label, shown, painted once, and the process ends, as the desktop program does
// under DITHORA_EXIT_AFTER_SHOW.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Hello"));
    window.setCentralWidget(new QLabel(QStringLiteral("Hello, world")));
    window.resize(640, 480);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    return 0;
}
