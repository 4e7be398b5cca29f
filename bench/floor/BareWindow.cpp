// The floor for start-up: the least a Qt Widgets program does to show a window of Form1's place and
// size. Nothing of the component layer is linked in, no layout is read and nothing but the window's
// background is painted, so the program's own start-up can be measured against what the toolkit costs.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("BareWindow"));
    window.move(223, 222);
    window.resize(979, 563);
    window.show();
    return application.exec();
}
