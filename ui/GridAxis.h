#pragma once

// The grid's layout along one direction, the columns across or the rows down: where each line starts
// in client coordinates, which lines show, how far the view may scroll. Internal to TStringGrid; kept
// apart so that its arithmetic can be tested case by case without a widget.

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <vector>

// Every cell position the grid uses comes from Start(). Extents are 64-bit so that a million rows of
// 32767 pixels cannot overflow on the way to a client coordinate, which always fits in int.
struct GridAxis {
    qint64 count = 0;  // cells
    qint64 fixed = 0;  // leading cells that never scroll
    qint64 size = 1;   // a cell's extent, its line excluded
    qint64 line = 0;   // the grid line that follows each cell
    qint64 first = 0;  // the first scrolling cell shown: LeftCol or TopRow
    qint64 client = 0; // the client area's extent

    qint64 Step() const { return size + line; }
    qint64 FixedExtent() const { return fixed * Step(); }
    // Every cell with its line: what the client area must hold to show all of them without a bar.
    qint64 Extent() const { return count * Step(); }

    // Where cell i starts in client coordinates; nothing for a cell out of view.
    std::optional<int> Start(qint64 i) const {
        if (i < 0 || i >= count)
            return std::nullopt;
        qint64 pos = 0;
        if (i < fixed)
            pos = i * Step();
        else if (i >= first)
            pos = FixedExtent() + (i - first) * Step();
        else
            return std::nullopt;
        if (pos >= client)
            return std::nullopt;
        return static_cast<int>(pos);
    }
    bool WhollyShown(qint64 i) const {
        const std::optional<int> start = Start(i);
        return start && *start + size <= client;
    }
    // Scrolling cells wholly in view, from first on.
    int WhollyShownCount() const {
        int n = 0;
        for (qint64 i = first; WhollyShown(i); ++i)
            ++n;
        return n;
    }
    // The cells in view, in screen order: the fixed ones, then the scrolling ones from first.
    std::vector<qint64> Shown() const {
        std::vector<qint64> shown;
        for (qint64 i = 0; i < fixed && Start(i); ++i)
            shown.push_back(i);
        for (qint64 i = first; Start(i); ++i)
            shown.push_back(i);
        return shown;
    }
    // The cells in view whose extent and following line meet [low, high].
    std::vector<qint64> Touched(qint64 low, qint64 high) const {
        std::vector<qint64> touched;
        for (const qint64 i : Shown()) {
            const qint64 start = *Start(i);
            if (start <= high && start + Step() > low)
                touched.push_back(i);
        }
        return touched;
    }
    // The cell in view whose extent (its line excluded) holds pos, or -1.
    qint64 CellAt(qint64 pos) const {
        for (const qint64 i : Shown()) {
            const int start = *Start(i);
            if (pos >= start && pos < start + size)
                return i;
        }
        return -1;
    }
    // The scrolling cell up to which a drag with the pointer at pos selects: the one under it, the
    // first in view before it or over the fixed cells, the last in view past the cells or the client
    // area; nothing over a grid line, or when no scrolling cell shows.
    std::optional<qint64> DragTarget(qint64 pos) const {
        const std::vector<qint64> shown = Shown();
        if (shown.empty() || shown.back() < fixed)
            return std::nullopt;
        if (pos >= client || pos >= CellsEnd())
            return shown.back();
        const qint64 at = pos < 0 ? 0 : CellAt(pos);
        if (at < 0)
            return std::nullopt;
        return std::max(at, first);
    }
    // Where the last cell in view ends, its line included; 0 when none shows. Past it the client area
    // shows no cell.
    qint64 CellsEnd() const {
        const std::vector<qint64> shown = Shown();
        return shown.empty() ? 0 : *Start(shown.back()) + Step();
    }
    // Where the scrolling cells begin in the client area: the fixed cells' extent, as far as it shows.
    int ScrollingStart() const { return static_cast<int>(std::clamp<qint64>(FixedExtent(), 0, client)); }
    // Scrolling cells that fit wholly beside the fixed ones (the last needs no line after it); at least
    // one, so that every cell can be scrolled to.
    qint64 Fitting() const { return std::max<qint64>(1, (client - FixedExtent() + line) / Step()); }
    qint64 MaxFirst() const { return std::max(fixed, count - Fitting()); }
    qint64 Clamp(qint64 value) const { return std::clamp(value, fixed, MaxFirst()); }
    // The first scrolling cell to show so that cell i is wholly in view, as far as it can be.
    qint64 FirstShowing(qint64 i) const {
        if (i < fixed || WhollyShown(i))
            return first;
        if (i < first)
            return i;
        return Clamp(i - Fitting() + 1);
    }
};
