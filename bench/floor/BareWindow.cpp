// The floor for start-up: the least a Qt Widgets program does to show a window of Form1's place and
// size. Nothing of the component layer is linked in, no layout is read and nothing but the window's
// background is painted, so the program's own start-up can be measured against what the toolkit costs.
//
// With --text the window also shows one line of text in the default font: the same floor plus what the
// toolkit spends before any text can be drawn (the font configuration read, the font database filled,
// a font matched, glyphs rendered). It tells that share of a start-up apart from the program's own.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(withText ? QStringLiteral("BareWindowText") : QStringLiteral("BareWindow"));
    window.move(223, 222);
    window.resize(979, 563);
    if (withText) {
        auto* text = new QLabel(QStringLiteral("Row_Num"), &window);
        text->setGeometry(400, 250, 200, 30);
    }
    window.show();
    return application.exec();
}
