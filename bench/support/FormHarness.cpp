#include "bench/support/FormHarness.h"

#include "ui/Application.h"
#include "ui/StaticText.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

long ResidentKiB() {
    // /proc files report no size, so they are read line by line until they end.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    throw std::runtime_error("no VmRSS in /proc/self/status");
}

PaintWatch::PaintWatch(QWidget* widget)
    : widget_(widget) {
    if (widget)
        widget->installEventFilter(this);
}

PaintWatch::~PaintWatch() {
    if (widget_)
        widget_->removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint && widget_) {
        painted_ = true;
        paintedAt_ = widget_->geometry();
    }
    return false;
}

FormHarness& FormHarness::Get() {
    static FormHarness harness;
    return harness;
}

FormHarness::FormHarness() {
    Application->CreateForm(Form1);
    if (!Form1) {
        std::fputs("bench: Form1 could not be made\n", stderr);
        std::exit(1);
    }
    Form1->Show();
    Window()->installEventFilter(this);
    if (!QTest::qWaitForWindowExposed(Window())) {
        std::fputs("bench: Form1 was never exposed\n", stderr);
        std::exit(1);
    }
    Settle();
}

bool FormHarness::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest)
        ++passes_;
    return false;
}

QWidget* FormHarness::Window() const {
    return Form1->Widget()->window();
}

QWidget* FormHarness::GridViewport() const {
    auto* area = qobject_cast<QAbstractScrollArea*>(Form1->StringGrid1->Widget());
    return area ? area->viewport() : nullptr;
}

QScrollBar* FormHarness::GridScrollBar() const {
    auto* area = qobject_cast<QAbstractScrollArea*>(Form1->StringGrid1->Widget());
    return area ? area->verticalScrollBar() : nullptr;
}

void FormHarness::Type(int row, const QString& city) {
    Type(QString::number(row), city);
}

void FormHarness::Type(const QString& rowText, const QString& city) {
    Form1->Row_Num->SetText(rowText);
    Form1->City_name->SetText(city);
    // The boxes show the texts before the click, as they would after typing.
    Settle();
}

void FormHarness::ClickAddCity() {
    QTest::mouseClick(Form1->Add_City->Widget(), Qt::LeftButton);
}

TStaticText* FormHarness::LabelOf(int row) const {
    return dynamic_cast<TStaticText*>(Form1->StringGrid1->Objects(1, row));
}

QRect FormHarness::CellOnForm(int row) const {
    return Form1->StringGrid1->CellRectOnParent(1, row);
}

bool FormHarness::RunUntil(const std::function<bool()>& done) {
    // Each pass of the loop either paints or finds nothing to do; a few thousand without the
    // condition means it will not come.
    for (int pass = 0; pass < 10000; ++pass) {
        if (done())
            return true;
        QCoreApplication::processEvents();
    }
    return done();
}

int FormHarness::Settle() {
    const int start = passes_;
    int before = 0;
    do {
        before = passes_;
        QCoreApplication::processEvents();
    } while (passes_ != before);
    return passes_ - start;
}

void FormHarness::FillRows() {
    TStringGrid& grid = *Form1->StringGrid1;
    grid.SetTopRow(grid.FixedRows());
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        Type(row, QStringLiteral("City %1").arg(row));
        ClickAddCity();
        Settle();
    }
    Settle();
}
