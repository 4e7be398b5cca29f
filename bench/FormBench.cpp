// What a person feels of the main form, measured in-process on the offscreen platform with the real
// Form1: a click of Add_City until its label is painted on its cell, full repaints, a one-row scroll
// with the labels following it, and whether a long session stays as quick and as small.
#include "bench/support/FormHarness.h"

#include "core/Exception.h"
#include "tests/support/ScrollBarPart.h"
#include "ui/Application.h"
#include "ui/StaticText.h"

#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The 99th percentile of the repetitions' times, nearest rank.
double Percentile99(const std::vector<double>& values) {
    if (values.empty())
        return 0.0;
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// One repetition is one click, so the statistics over repetitions are those of single clicks.
void ClickToPaintedLabel(benchmark::State& state) {
    FormHarness& form = FormHarness::Get();
    // Once for all repetitions: a city in every row, the grid at its start.
    static const bool prepared = (form.FillRows(), true);
    benchmark::DoNotOptimize(prepared);
    static int click = 0;
    for ([[maybe_unused]] auto _ : state) {
        // Rows 1 to 3 are in view with the grid at its start, so every click lays its label.
        const int row = 1 + click % 3;
        const QString city = QStringLiteral("City %1").arg(click++, 6, 10, QLatin1Char('0'));
        form.Type(row, city);
        const Clock::time_point start = Clock::now();
        form.ClickAddCity();
        auto* label = form.LabelOf(row);
        if (!label || label->Caption() != city) {
            state.SkipWithError("the click made no label for its row");
            return;
        }
        const PaintWatch watch(label->Widget());
        if (!form.RunUntil([&] { return watch.Painted() && watch.PaintedAt() == form.CellOnForm(row); })) {
            state.SkipWithError("the label was never painted on its cell");
            return;
        }
        form.FinishPainting();
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
}
BENCHMARK(ClickToPaintedLabel)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(2000)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", Percentile99)
    ->Unit(benchmark::kMicrosecond);

// Every widget of the form, or of the grid, asked to paint itself whole, and the paint pass that
// follows: what happens when all of it must be drawn again (a new palette, style or font, a restore).
// QWidget::repaint() alone would not do: it paints the one widget and leaves its children, which
// cover the form all over, as they are.
void RepaintWhole(benchmark::State& state, QWidget* widget) {
    FormHarness& form = FormHarness::Get();
    const QList<QWidget*> widgets = widget->findChildren<QWidget*>() << widget;
    std::vector<std::unique_ptr<PaintWatch>> watches;
    for (QWidget* w : widgets)
        watches.push_back(std::make_unique<PaintWatch>(w));
    long passes = 0;
    for ([[maybe_unused]] auto _ : state) {
        for (QWidget* w : widgets)
            w->update();
        passes += form.FinishPainting();
    }
    const auto painted =
        std::count_if(watches.begin(), watches.end(), [](const auto& w) { return w->Painted(); });
    if (painted == 0)
        state.SkipWithError("nothing was painted");
    state.counters["widgets"] = static_cast<double>(painted);
    state.counters["passes"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}

void RepaintForm(benchmark::State& state) {
    FormHarness& form = FormHarness::Get();
    form.FillRows();
    RepaintWhole(state, form.Window());
}
BENCHMARK(RepaintForm)->UseRealTime()->Unit(benchmark::kMicrosecond);

void RepaintGrid(benchmark::State& state) {
    FormHarness& form = FormHarness::Get();
    form.FillRows();
    RepaintWhole(state, form.Form().StringGrid1->Widget());
}
BENCHMARK(RepaintGrid)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A click on the vertical scroll bar's arrow: down one row, then back up, each until the grid is
// painted and every label lies painted on its cell, or hidden when its row left the view.
void ScrollOneRow(benchmark::State& state) {
    FormHarness& form = FormHarness::Get();
    form.FillRows();
    TStringGrid& grid = *form.Form().StringGrid1;
    QScrollBar* bar = form.GridScrollBar();
    if (!bar) {
        state.SkipWithError("the grid has no vertical scroll bar");
        return;
    }
    const QPoint down = ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine);
    const QPoint up = ScrollBarPart(bar, QStyle::SC_ScrollBarSubLine);

    for ([[maybe_unused]] auto _ : state) {
        const int from = grid.TopRow();
        const bool goingDown = from == grid.FixedRows();
        const int to = goingDown ? from + 1 : from - 1;
        const PaintWatch viewport(form.GridViewport());
        struct Watched {
            int row;
            TStaticText* label;
            std::unique_ptr<PaintWatch> watch;
        };
        std::vector<Watched> labels;
        for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
            if (TStaticText* label = form.LabelOf(row))
                labels.push_back({row, label, std::make_unique<PaintWatch>(label->Widget())});
        }
        // Shown: the grid painted, and each label painted on its cell or hidden with its row.
        const auto shown = [&] {
            return viewport.Painted() && std::all_of(labels.begin(), labels.end(), [&](const Watched& w) {
                       const QRect cell = form.CellOnForm(w.row);
                       if (cell.isEmpty())
                           return !w.label->Widget()->isVisible();
                       return w.watch->Painted() && w.watch->PaintedAt() == cell;
                   });
        };

        const Clock::time_point start = Clock::now();
        QTest::mouseClick(bar, Qt::LeftButton, {}, goingDown ? down : up);
        const bool painted = form.RunUntil(shown);
        form.FinishPainting();
        const Clock::time_point end = Clock::now();
        if (grid.TopRow() != to) {
            state.SkipWithError("a click on the scroll bar's arrow did not scroll one row");
            return;
        }
        if (!painted) {
            state.SkipWithError("the grid or a label was not shown in place after the scroll");
            return;
        }
        state.SetIterationTime(Seconds(end - start));
    }
}
BENCHMARK(ScrollOneRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr int kAdditions = 100000;
constexpr int kWindow = 10000;

// The CPU time this thread has used. On a shared machine wall time also counts the time the thread
// waited for a processor, which says nothing about the program; both are reported.
Clock::duration ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The additions of the first or the last 10,000. The median of the single additions' CPU times
// stands firm where a busy machine slows a stretch of them; the means show every addition's share.
struct Window {
    Clock::duration wall{};
    std::vector<double> cpu = std::vector<double>(kWindow);
    void Add(int index, Clock::duration wallTime, Clock::duration cpuTime) {
        wall += wallTime;
        cpu[static_cast<std::size_t>(index)] = Seconds(cpuTime) * 1e6;
    }
    double WallMicroseconds() const { return Seconds(wall) * 1e6 / kWindow; }
    double CpuMicroseconds() const { return std::accumulate(cpu.begin(), cpu.end(), 0.0) / kWindow; }
    double CpuMedianMicroseconds() const {
        std::vector<double> sorted(cpu);
        std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
        return sorted[kWindow / 2];
    }
};

// Each addition types its row and name, clicks Add_City and runs the loop until the paints it caused
// are done. Only the click and the paints are timed. Under callgrind started with --collect-atstart=no
// (bench/run --instructions), the instructions of just those parts are counted and dumped for the
// first and the last 10,000: a measure that a busy machine cannot disturb. Failures are counted through
// OnException, which the program itself never assigns, instead of being shown in a box.
void Additions(benchmark::State& state, bool succeed) {
    FormHarness& form = FormHarness::Get();
    form.FillRows();
    int failures = 0;
    Application->OnException = [&failures](TObject*, const Exception&) { ++failures; };
    // A bad text, a negative row, the heading row, a row past the row count.
    static const std::array<QString, 4> badRows = {QStringLiteral("abc"), QStringLiteral("-1"),
                                                   QStringLiteral("0"), QStringLiteral("5")};
    const int rowCount = form.Form().StringGrid1->RowCount();
    if (rowCount < 2) {
        state.SkipWithError("the grid has no row to add a city to");
        return;
    }
    const int components = Application->ComponentCount();
    std::vector<TStaticText*> labelsBefore;
    labelsBefore.reserve(static_cast<std::size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row)
        labelsBefore.push_back(form.LabelOf(row));

    for ([[maybe_unused]] auto _ : state) {
        Window first, last;
        Clock::duration all{};
        long residentAfter100 = 0;
        for (int i = 0; i < kAdditions; ++i) {
            const int row = 1 + i % (rowCount - 1);
            const QString city = QStringLiteral("City %1").arg(i, 6, 10, QLatin1Char('0'));
            if (succeed)
                form.Type(row, city);
            else
                form.Type(badRows[i % badRows.size()], city);

            const bool counted = i < kWindow || i >= kAdditions - kWindow;
            if (counted)
                CALLGRIND_TOGGLE_COLLECT;
            const Clock::duration cpuStart = ThreadCpuTime();
            const Clock::time_point start = Clock::now();
            form.ClickAddCity();
            form.FinishPainting();
            const Clock::duration wall = Clock::now() - start;
            const Clock::duration cpu = ThreadCpuTime() - cpuStart;
            if (counted)
                CALLGRIND_TOGGLE_COLLECT;
            if (i == kWindow - 1)
                CALLGRIND_DUMP_STATS_AT(succeed ? "first 10,000 successful additions"
                                                : "first 10,000 failed additions");
            if (i == kAdditions - 1)
                CALLGRIND_DUMP_STATS_AT(succeed ? "last 10,000 successful additions"
                                                : "last 10,000 failed additions");

            all += wall;
            if (i < kWindow)
                first.Add(i, wall, cpu);
            else if (i >= kAdditions - kWindow)
                last.Add(i - (kAdditions - kWindow), wall, cpu);
            if (i == 99)
                residentAfter100 = ResidentKiB();
            // Every addition did what it should: a new label for the row in place of the old one,
            // or nothing at all.
            const TStaticText* label = form.LabelOf(row);
            const bool done = succeed
                                  ? label && label->Caption() == city
                                  : failures == i + 1 && label == labelsBefore[static_cast<std::size_t>(row)];
            if (!done || Application->ComponentCount() != components) {
                Application->OnException = nullptr;
                state.SkipWithError(succeed ? "an addition did not replace its row's label"
                                            : "a failed addition changed the form");
                return;
            }
        }
        const long residentAfterAll = ResidentKiB();
        state.SetIterationTime(Seconds(all));
        state.counters["first_10k_us"] = first.WallMicroseconds();
        state.counters["last_10k_us"] = last.WallMicroseconds();
        state.counters["first_10k_cpu_us"] = first.CpuMicroseconds();
        state.counters["last_10k_cpu_us"] = last.CpuMicroseconds();
        state.counters["first_10k_cpu_median_us"] = first.CpuMedianMicroseconds();
        state.counters["last_10k_cpu_median_us"] = last.CpuMedianMicroseconds();
        state.counters["rss_after_100_kib"] = static_cast<double>(residentAfter100);
        state.counters["rss_after_all_kib"] = static_cast<double>(residentAfterAll);
    }
    Application->OnException = nullptr;
}
BENCHMARK_CAPTURE(Additions, succeeded, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Additions, failed, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
