// What a screen reader costs the grid: its questions about the selection on the largest grid, and
// the heap its walk over many cells leaves behind.
#include "tests/support/BareParent.h"
#include "ui/GridAccessible.h"
#include "ui/StringGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <utility>
#include <vector>

namespace {

// The form's grid, shown, with every row it can have, and its accessible table.
class LargeGrid {
public:
    LargeGrid() {
        parent_ = new TBareParent(&owner_);
        parent_->Widget()->resize(340, 140);
        grid_ = new TStringGrid(parent_);
        grid_->SetParent(parent_);
        grid_->SetBounds(10, 10, 320, 120);
        grid_->SetRowCount(TStringGrid::MaxRow + 1);
        parent_->Widget()->show();
        QApplication::processEvents();
        table_ = dynamic_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid_->Widget()));
    }

    TStringGrid* Grid() const { return grid_; }
    GridAccessible* Table() const { return table_; }

    // From the current cell (col, row), with Shift and the keys.
    void Select(int col, int row, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
        grid_->SetCol(col);
        grid_->SetRow(row);
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(grid_->Widget(), key, modifiers);
    }

private:
    TComponent owner_{nullptr};
    TBareParent* parent_ = nullptr;
    TStringGrid* grid_ = nullptr;
    GridAccessible* table_ = nullptr;
};

// 0: one cell selected, as after every move of the current cell; 1: columns 2 to 4 down to the last
// row; 2: every cell, so every row is selected.
void SelectShape(LargeGrid& large, int shape) {
    constexpr Qt::KeyboardModifiers extend = Qt::ShiftModifier | Qt::ControlModifier;
    if (shape == 0)
        large.Select(2, 2, {});
    else
        large.Select(shape == 1 ? 2 : 1, 1, {{Qt::Key_End, extend}});
}

// What a reader asks at each change of the selection.
void SelectedRowCount(benchmark::State& state) {
    LargeGrid large;
    SelectShape(large, static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(large.Table()->selectedRowCount());
        benchmark::DoNotOptimize(large.Table()->selectedColumnCount());
    }
}
BENCHMARK(SelectedRowCount)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

// The lists take time in proportion to their length: a million rows where every cell is selected.
void SelectedRows(benchmark::State& state) {
    LargeGrid large;
    SelectShape(large, static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(large.Table()->selectedRows());
        benchmark::DoNotOptimize(large.Table()->selectedColumns());
    }
    state.counters["rows"] = static_cast<double>(large.Table()->selectedRowCount());
}
BENCHMARK(SelectedRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

long long HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
}

// A reader's walk over 100,000 cells, each asked for in a call of its own with the event loop
// turning between them, as over the bus: the heap it leaves, and the cells kept.
void WalkCells(benchmark::State& state) {
    constexpr int visits = 100000;
    double bytes = 0;
    double kept = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        LargeGrid large;
        QApplication::processEvents();
        const long long before = HeapInUse();
        state.ResumeTiming();
        for (int visit = 0; visit < visits; ++visit) {
            benchmark::DoNotOptimize(large.Table()->cellAt(visit / 4, visit % 4));
            QCoreApplication::sendPostedEvents(large.Grid()->Widget(), QEvent::MetaCall);
        }
        state.PauseTiming();
        bytes += static_cast<double>(HeapInUse() - before);
        kept += large.Table()->CachedCellCount();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * visits);
    state.counters["bytes_left"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    state.counters["cells_kept"] = benchmark::Counter(kept, benchmark::Counter::kAvgIterations);
}
BENCHMARK(WalkCells)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
