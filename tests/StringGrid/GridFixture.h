#pragma once

// The grid of the string grid's widget tests, as the program lays it out, and what its tests share:
// the cells it draws, the paints it gets, covers laid over it.

#include "tests/support/BareParent.h"
#include "tests/support/Counters.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace grid_test {

using Cell = std::pair<int, int>; // (col, row)

struct DrawCall {
    int col;
    int row;
    TRect rect;
    TGridDrawState state;
};

// Every cell (col, row) for col in cols and row in rows, each drawn once.
inline std::map<Cell, int> Once(std::initializer_list<int> cols, std::initializer_list<int> rows) {
    std::map<Cell, int> cells;
    for (const int row : rows)
        for (const int col : cols)
            cells[{col, row}] = 1;
    return cells;
}

// The grid as the program lays it out: Left 96, Top 208, 320 x 120 on a shown parent.
class StringGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = std::make_unique<TComponent>(nullptr);
        parent = new TBareParent(owner.get());
        parent->Widget()->resize(600, 500);
        grid = new TStringGrid(parent);
        grid->SetParent(parent);
        grid->SetBounds(96, 208, 320, 120);
        grid->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect,
                                  TGridDrawState state) {
            EXPECT_EQ(sender, grid);
            draws.push_back({col, row, rect, state});
        };
        paints = std::make_unique<EventCounter>(viewport());
        parent->Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent->Widget()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !draws.empty(); }));
    }

    void TearDown() override {
        Application->OnException = nullptr;
        paints.reset();
        owner.reset();
    }

    QAbstractScrollArea* view() const { return qobject_cast<QAbstractScrollArea*>(grid->Widget()); }
    QWidget* viewport() const { return view()->viewport(); }
    QPoint CenterOf(int col, int row) const { return grid->CellRect(col, row).ToQRect().center(); }

    // Another widget of the active window takes the focus from the grid.
    QLineEdit* FocusElsewhere() {
        auto* other = new QLineEdit(parent->Widget());
        other->show();
        parent->Widget()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(parent->Widget()));
        other->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
        return other;
    }

    // How often each cell was drawn since the last Forget().
    std::map<Cell, int> DrawnCells() const {
        std::map<Cell, int> drawn;
        for (const DrawCall& call : draws)
            ++drawn[{call.col, call.row}];
        return drawn;
    }
    void Forget() {
        draws.clear();
        paints->paints = 0;
    }
    // Writes a cell in view and waits until the grid has drawn it. Updates asked for before are
    // painted by then, so whatever else was drawn is what they caused.
    void WriteSentinelAndWait(Cell sentinel) {
        const int before = DrawnCells()[sentinel];
        grid->SetCells(sentinel.first, sentinel.second, grid->Cells(sentinel.first, sentinel.second) + "*");
        ASSERT_TRUE(QTest::qWaitFor([&] { return DrawnCells()[sentinel] > before; }));
    }
    // An opaque control lying above the grid over rect, given in the grid's client coordinates.
    QWidget* Cover(const QRect& clientRect) {
        auto* cover = new QWidget(parent->Widget());
        cover->setAutoFillBackground(true);
        cover->setGeometry(
            clientRect.translated(QPoint(grid->Left(), grid->Top()) + grid->ClientRect().topLeft()));
        cover->show();
        return cover;
    }

    std::unique_ptr<TComponent> owner;
    TBareParent* parent = nullptr;
    TStringGrid* grid = nullptr;
    std::vector<DrawCall> draws;
    std::unique_ptr<EventCounter> paints;
};

// A cell in view that no case draws, written last: once it is drawn, every paint that the case asked
// for has happened, since Qt paints pending updates together.
constexpr Cell Sentinel{3, 0};

// Every cell the grid shows at start.
const std::map<Cell, int> AllInView = Once({0, 1, 2, 3, 4}, {0, 1, 2, 3});

} // namespace grid_test
