/*
 * Gives the benchmarks one real Form1, made and shown on first use, and works it by typing,
 * clicking and running the event loop. Get() builds the harness. Its constructor makes the form
 * and shows it, then creates passes_, through which FinishPainting later runs. A failure to make
 * or expose the form ends the process, as nothing could be measured without it.
 */
#include "bench/support/FormHarness.h"

#include "tests/support/Input.h"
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
        // "VmRSS:" is six characters, so substr(6) leaves blanks, the number and its unit; stol
        // skips the blanks and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    throw std::runtime_error("no VmRSS in /proc/self/status");
}

FormHarness& FormHarness::Get() {
    // The first call makes the form, so Application has to be initialized before it.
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
    // Window() reads Form1's widget, so this has to follow CreateForm, and FinishPainting below
    // needs it.
    passes_ = std::make_unique<PaintPasses>(Window());
    if (!QTest::qWaitForWindowExposed(Window())) {
        std::fputs("bench: Form1 was never exposed\n", stderr);
        std::exit(1);
    }
    FinishPainting();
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
    ::Type(Form1->Row_Num, rowText);
    ::Type(Form1->City_name, city);
    // The boxes show the texts before the click, as they would after typing.
    FinishPainting();
}

void FormHarness::ClickAddCity() {
    ClickMiddle(Form1->Add_City->Widget());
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
    // Asked once more, as the last pass may have been the one that fulfilled the condition.
    return done();
}

int FormHarness::FinishPainting() {
    return passes_->FinishPainting();
}

void FormHarness::FillRows() {
    TStringGrid& grid = *Form1->StringGrid1;
    // Starts from the first scrolling row, so every run fills the grid from the same position.
    grid.SetTopRow(grid.FixedRows());
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        Type(row, QStringLiteral("City %1").arg(row));
        ClickAddCity();
        FinishPainting();
    }
    FinishPainting();
}
