#include "ui/StringGrid.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace {

class BenchParent : public TWinControl {
public:
    explicit BenchParent(TComponent* owner)
        : TWinControl(owner, new QWidget) {}
    const char* ClassName() const noexcept override { return "BenchParent"; }
};

// A shown grid of the given outer size, every cell holding a text, with a draw handler that does what
// the program's does for cells it does not lay labels over: looks at the state and returns.
class ShownGrid {
public:
    ShownGrid(int width, int height, int rowCount) {
        parent_ = new BenchParent(&owner_);
        parent_->Widget()->resize(width + 20, height + 20);
        grid_ = new TStringGrid(parent_);
        grid_->SetParent(parent_);
        grid_->SetRowCount(rowCount);
        grid_->SetColCount(std::max(5, width / 65 + 2));
        grid_->SetBounds(10, 10, width, height);
        for (int row = 0; row < std::min(rowCount, 1000); ++row)
            for (int col = 0; col < grid_->ColCount(); ++col)
                grid_->SetCells(col, row, QStringLiteral("City %1.%2").arg(col).arg(row));
        grid_->OnDrawCell = [this](TObject*, int, int, const TRect&, TGridDrawState state) {
            ++drawn_;
            benchmark::DoNotOptimize(state);
        };
        parent_->Widget()->show();
        QWindow* window = parent_->Widget()->windowHandle();
        for (int i = 0; i < 1000 && !(window && window->isExposed()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
    }

    TStringGrid* Grid() const { return grid_; }
    QWidget* Viewport() const { return qobject_cast<QAbstractScrollArea*>(grid_->Widget())->viewport(); }
    long TakeDrawn() { return std::exchange(drawn_, 0); }

private:
    TComponent owner_{nullptr};
    BenchParent* parent_ = nullptr;
    TStringGrid* grid_ = nullptr;
    long drawn_ = 0;
};

// The whole client area drawn at once, as when the window is uncovered.
void FullRepaint(benchmark::State& state) {
    ShownGrid shown(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 5000);
    shown.TakeDrawn();
    for ([[maybe_unused]] auto _ : state)
        shown.Viewport()->repaint();
    state.counters["cells"] =
        benchmark::Counter(static_cast<double>(shown.TakeDrawn()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(FullRepaint)->Args({320, 120})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

// One row down, with the paint that follows it: the scrolled rows are drawn again.
void ScrollOneRow(benchmark::State& state) {
    ShownGrid shown(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 100000);
    TStringGrid* grid = shown.Grid();
    shown.TakeDrawn();
    for ([[maybe_unused]] auto _ : state) {
        grid->SetTopRow(grid->TopRow() + 1 < 90000 ? grid->TopRow() + 1 : 1);
        // The scroll only marks the rows; the paint runs with the pending update.
        QApplication::processEvents();
    }
    const long drawn = shown.TakeDrawn();
    if (drawn == 0)
        state.SkipWithError("the scroll was never painted");
    state.counters["cells"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ScrollOneRow)->Args({320, 120})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

long long HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
}

// The heap taken by one city in a row of an empty grid: the same for row 0 and the store's last row,
// since the store keeps only written cells. The allocator keeps a few freed blocks per size aside and
// counts them as in use, so one write alone can read as nothing; the writes go to many grids at once.
void StoreOneRow(benchmark::State& state) {
    constexpr int grids = 256;
    const int row = static_cast<int>(state.range(0));
    const QString name = QStringLiteral("Paris");
    TObject label;
    double bytes = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TStringGrid>> empty;
        empty.reserve(grids);
        for (int i = 0; i < grids; ++i)
            empty.push_back(std::make_unique<TStringGrid>(nullptr));
        const long long before = HeapInUse();
        state.ResumeTiming();
        for (const auto& grid : empty) {
            grid->SetCells(2, row, name);
            grid->SetObjects(1, row, &label);
        }
        state.PauseTiming();
        bytes += static_cast<double>(HeapInUse() - before) / grids;
        empty.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * grids);
    state.counters["bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(StoreOneRow)->Arg(0)->Arg(TStringGrid::MaxRow)->Iterations(20);

} // namespace
