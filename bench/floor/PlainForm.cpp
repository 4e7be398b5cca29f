// A plain Qt peer of the main form for start-up: the two line edits, the button and a table of the
// grid's size and cells at the same places, in the form's font, written as a Qt developer would write
// it without the component layer. A city is added as the table would plainly take it: the label as
// the cell widget of column 1, the name as the text of column 2. Rows that the table does not have
// are ignored; the peer is for what showing the window costs, not for the program's behaviour. A
// click on a label names its city in a plain QMessageBox, as a Qt developer would show it: the peer
// of the program's box for the time from the click to the painted box.
//
// The grid's fixed row and column are the table's headers, with no text, as the grid's fixed cells
// have none.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

namespace {

class CityLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                        QStringLiteral("City : ") + text(), QMessageBox::Ok, window());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("PlainForm"));
    window.move(223, 222);
    window.resize(979, 563);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    window.setFont(font);

    // Made in the form's tab order.
    auto* rowNum = new QLineEdit(QStringLiteral("Row_Num"), &window);
    rowNum->setGeometry(128, 112, 121, 21);
    auto* addCity = new QPushButton(QStringLiteral("Add_City"), &window);
    addCity->setGeometry(256, 432, 75, 25);
    auto* table = new QTableWidget(4, 4, &window);
    table->setGeometry(96, 208, 320, 120);
    table->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // Cells of 64 x 24 with a 1-pixel line each, which a table view draws inside the section.
    table->horizontalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setMinimumSectionSize(1);
    table->horizontalHeader()->setDefaultSectionSize(65);
    table->verticalHeader()->setDefaultSectionSize(25);
    table->horizontalHeader()->setFixedHeight(25);
    table->verticalHeader()->setFixedWidth(65);
    const QStringList noHeadings(4, QString());
    table->setHorizontalHeaderLabels(noHeadings);
    table->setVerticalHeaderLabels(noHeadings);
    table->setCurrentCell(0, 0);
    auto* cityName = new QLineEdit(QStringLiteral("City_name"), &window);
    cityName->setGeometry(128, 152, 121, 21);

    QObject::connect(addCity, &QPushButton::clicked, table, [=] {
        bool ok = false;
        // The table's row 0 is the grid's row 1: row 0 of the grid is the header.
        const int row = rowNum->text().toInt(&ok) - 1;
        if (!ok || row < 0 || row >= table->rowCount())
            return;
        auto* label = new CityLabel(cityName->text());
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        table->setCellWidget(row, 0, label);
        table->setItem(row, 1, new QTableWidgetItem(cityName->text()));
    });

    window.show();
    return application.exec();
}
