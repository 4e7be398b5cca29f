// The grid alone, side by side in one run with its plain Qt peer: a QTableWidget of the same size,
// cell sizes and texts, set up as a Qt developer would plainly write it. Both are timed, and under
// callgrind (as bench/run runs them a second time) the instructions of each iteration's measured part
// are counted and dumped, labelled with the benchmark's name and the iterations counted.
#include "tests/support/BareParent.h"
#include "tests/support/Counters.h"
#include "ui/StringGrid.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Cells 64 x 24, each followed by a 1-pixel grid line.
constexpr int kColStep = 65;
constexpr int kRowStep = 25;
// Rows of every grid that hold texts: the heading row and a band about the middle, where the
// benchmarks run; more rows of a million would only fill memory without being drawn.
constexpr int kBandRows = 64;
// Under callgrind each benchmark runs this many iterations, once.
constexpr int kCountedIterations = 20;

QString Text(int col, int row) {
    return QStringLiteral("City %1.%2").arg(col).arg(row);
}

// The top row while the benchmarks run, about the middle of the rows: a full repaint shows it, and a
// one-row scroll goes up from it and back down to it.
int ScrollTop(int rowCount) {
    return std::max(2, rowCount / 2);
}

bool HoldsText(int row, int rowCount) {
    return row == 0 || std::abs(row - ScrollTop(rowCount)) < kBandRows;
}

void WaitExposed(QWidget* window) {
    QWindow* handle = window->windowHandle();
    for (int i = 0; i < 1000 && !(handle && handle->isExposed()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        handle = window->windowHandle();
    }
}

// A shown grid or its peer, what the benchmarks do to either.
class Shown {
public:
    virtual ~Shown() = default;
    Shown() = default;
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;

    // The scroll area: its frame, its bars, the fixed row and column and the cells.
    virtual QAbstractScrollArea* Area() const = 0;
    // The first scrolling row in view, counted as the grid counts its rows.
    virtual int TopRow() const = 0;
    virtual void SetTopRow(int row) = 0;
    // The cells drawn since the last call.
    virtual long TakeDrawn() = 0;

    void FinishPainting() { passes_->FinishPainting(); }

protected:
    // Shows the window and waits until it is painted.
    void Show(QWidget* window) {
        passes_ = std::make_unique<PaintPasses>(window);
        window->show();
        WaitExposed(window);
        FinishPainting();
    }

private:
    std::unique_ptr<PaintPasses> passes_;
};

// The grid of the given outer size, with a draw handler that does what the program's does for cells
// it does not lay labels over: looks at the state and returns.
class ShownGrid final : public Shown {
public:
    ShownGrid(int width, int height, int colCount, int rowCount) {
        parent_ = new TBareParent(&owner_);
        parent_->Widget()->resize(width + 20, height + 20);
        grid_ = new TStringGrid(parent_);
        grid_->SetParent(parent_);
        grid_->SetRowCount(rowCount);
        grid_->SetColCount(colCount);
        grid_->SetBounds(10, 10, width, height);
        for (int row = 0; row < rowCount; ++row) {
            if (!HoldsText(row, rowCount))
                continue;
            for (int col = 0; col < colCount; ++col)
                grid_->SetCells(col, row, Text(col, row));
        }
        grid_->OnDrawCell = [this](TObject*, int, int, const TRect&, TGridDrawState state) {
            ++drawn_;
            benchmark::DoNotOptimize(state);
        };
        Show(parent_->Widget());
    }

    QAbstractScrollArea* Area() const override { return qobject_cast<QAbstractScrollArea*>(grid_->Widget()); }
    int TopRow() const override { return grid_->TopRow(); }
    void SetTopRow(int row) override {
        grid_->SetTopRow(row);
        FinishPainting();
    }
    long TakeDrawn() override { return std::exchange(drawn_, 0); }

private:
    TComponent owner_{nullptr};
    TBareParent* parent_ = nullptr;
    TStringGrid* grid_ = nullptr;
    long drawn_ = 0;
};

// The table's delegate draws each cell; counting its calls is the peer's equivalent of the grid's
// draw handler. It counts the cells only, not the header sections.
class CountingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++drawn;
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable long drawn = 0;
};

// The plain Qt peer of the grid. The grid's fixed row and column are the table's headers: they are
// what a Qt table offers for cells that keep their place while the others scroll, and they are what a
// Qt developer would use for headings. Frozen cells would need a second view laid over the first. The
// corner above the row headings shows no text, where the grid writes one in its fixed corner cell.
class ShownPeer final : public Shown {
public:
    ShownPeer(int width, int height, int colCount, int rowCount) {
        window_.resize(width + 20, height + 20);
        table_ = new QTableWidget(&window_);
        table_->setGeometry(10, 10, width, height);
        // The grid's sunken client edge, 2 pixels wide.
        table_->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        // A table view draws a cell's grid line inside the cell's section, so a section is a cell
        // and its line.
        QHeaderView* across = table_->horizontalHeader();
        QHeaderView* down = table_->verticalHeader();
        for (QHeaderView* header : {across, down}) {
            header->setMinimumSectionSize(1);
            header->setSectionResizeMode(QHeaderView::Fixed);
        }
        across->setDefaultSectionSize(kColStep);
        down->setDefaultSectionSize(kRowStep);
        across->setFixedHeight(kRowStep);
        down->setFixedWidth(kColStep);
        table_->setItemDelegate(&delegate_);
        table_->setColumnCount(colCount - 1);
        table_->setRowCount(rowCount - 1);
        for (int col = 1; col < colCount; ++col)
            table_->setHorizontalHeaderItem(col - 1, new QTableWidgetItem(Text(col, 0)));
        for (int row = 1; row < rowCount; ++row) {
            if (!HoldsText(row, rowCount))
                continue;
            table_->setVerticalHeaderItem(row - 1, new QTableWidgetItem(Text(0, row)));
            for (int col = 1; col < colCount; ++col)
                table_->setItem(row - 1, col - 1, new QTableWidgetItem(Text(col, row)));
        }
        // The grid's current cell, drawn selected.
        table_->setCurrentCell(0, 0);
        Show(&window_);
    }

    QAbstractScrollArea* Area() const override { return table_; }
    // The bar's value is the table's first row in view, except at its end, where the table lays its
    // last row on its bottom edge and its top row may show in part.
    int TopRow() const override { return table_->verticalScrollBar()->value() + 1; }
    void SetTopRow(int row) override {
        table_->verticalScrollBar()->setValue(row - 1);
        FinishPainting();
    }
    long TakeDrawn() override { return std::exchange(delegate_.drawn, 0); }

private:
    QWidget window_;
    CountingDelegate delegate_;
    QTableWidget* table_ = nullptr;
};

enum class Kind { Grid, Peer };

std::unique_ptr<Shown> Make(Kind kind, const benchmark::State& state) {
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    const auto cols = static_cast<int>(state.range(2));
    const auto rows = static_cast<int>(state.range(3));
    if (kind == Kind::Grid)
        return std::make_unique<ShownGrid>(width, height, cols, rows);
    return std::make_unique<ShownPeer>(width, height, cols, rows);
}

// Collects callgrind's counts for the measured parts of a benchmark's iterations only, and dumps them
// at its end under a label that names the benchmark and the iterations: "NAME per N".
class Counted {
public:
    Counted(const char* what, Kind kind, const benchmark::State& state)
        : label_(std::string(what) + (kind == Kind::Grid ? "/citygrid/" : "/qtablewidget/") +
                 std::to_string(state.range(0)) + "/" + std::to_string(state.range(1))) {}
    ~Counted() {
        if (counted_ > 0) {
            const std::string label = label_ + " per " + std::to_string(counted_);
            CALLGRIND_DUMP_STATS_AT(label.c_str());
        }
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    // Counts what runs between Start and Stop.
    void Start() { CALLGRIND_TOGGLE_COLLECT; }
    void Stop() {
        CALLGRIND_TOGGLE_COLLECT;
        ++counted_;
    }

private:
    std::string label_;
    long counted_ = 0;
};

// Every widget of the grid or the table (frame, bars, the fixed parts, the cells) drawn whole in one
// paint pass, as when the window is uncovered, with the rows in view that the scroll shows.
void FullRepaint(benchmark::State& state, Kind kind) {
    const std::unique_ptr<Shown> shown = Make(kind, state);
    const int top = ScrollTop(static_cast<int>(state.range(3)));
    shown->SetTopRow(top);
    if (shown->TopRow() != top) {
        state.SkipWithError("the view cannot be scrolled to the rows it should show");
        return;
    }
    QAbstractScrollArea* area = shown->Area();
    const QList<QWidget*> widgets = area->findChildren<QWidget*>() << area;
    shown->TakeDrawn();
    Counted counted("FullRepaint", kind, state);
    for ([[maybe_unused]] auto _ : state) {
        counted.Start();
        for (QWidget* widget : widgets)
            widget->update();
        shown->FinishPainting();
        counted.Stop();
    }
    const long drawn = shown->TakeDrawn();
    if (drawn == 0)
        state.SkipWithError("no cell was drawn");
    state.counters["cells"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}

// One row down or back up, as a click on the scroll bar's arrow does, with the paint that follows.
void ScrollOneRow(benchmark::State& state, Kind kind) {
    const std::unique_ptr<Shown> shown = Make(kind, state);
    const int top = ScrollTop(static_cast<int>(state.range(3)));
    QScrollBar* bar = shown->Area()->verticalScrollBar();
    shown->SetTopRow(top);
    if (shown->TopRow() != top) {
        state.SkipWithError("the view cannot be scrolled to the rows it should go between");
        return;
    }
    // Once down and back up untimed, so every iteration finds what the one before left.
    for (const auto action : {QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd}) {
        bar->triggerAction(action);
        shown->FinishPainting();
    }
    shown->TakeDrawn();
    Counted counted("ScrollOneRow", kind, state);
    for ([[maybe_unused]] auto _ : state) {
        const int from = shown->TopRow();
        const bool up = from == top;
        counted.Start();
        bar->triggerAction(up ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        shown->FinishPainting();
        counted.Stop();
        if (shown->TopRow() != (up ? from - 1 : from + 1)) {
            state.SkipWithError("a step of the scroll bar did not scroll one row");
            return;
        }
    }
    const long drawn = shown->TakeDrawn();
    if (drawn == 0)
        state.SkipWithError("the scroll was never painted");
    state.counters["cells"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}

// Width, height, columns and rows: the form's grid, and a large view over a million rows.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({320, 120, 5, 5});
    b->Args({1280, 960, 1280 / kColStep + 2, 1000000});
    b->Unit(benchmark::kMicrosecond);
    if (RUNNING_ON_VALGRIND)
        b->Iterations(kCountedIterations);
}

BENCHMARK_CAPTURE(FullRepaint, citygrid, Kind::Grid)->Apply(Sizes);
BENCHMARK_CAPTURE(FullRepaint, qtablewidget, Kind::Peer)->Apply(Sizes);
BENCHMARK_CAPTURE(ScrollOneRow, citygrid, Kind::Grid)->Apply(Sizes);
BENCHMARK_CAPTURE(ScrollOneRow, qtablewidget, Kind::Peer)->Apply(Sizes);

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
