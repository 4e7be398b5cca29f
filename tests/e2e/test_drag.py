"""Dragging a selection with the pointer held past the grid's edge: the grid scrolls on its own
until the selection reaches the last row, and the labels go with their rows."""

import collections
import unittest

from citygrid_kit.form import GRID, SAME_WIDTH, FormCase, cell
from citygrid_kit.waiting import wait_until

CITIES = {1: "Rio", 2: "Paris", 3: "Rome", 4: "Helsinki"}


def main_colour(view, rect):
    """The colour that most of a rectangle shows: a cell's background under its text."""
    return collections.Counter(rgb for _, _, rgb in view.pixels(rect)).most_common(1)[0][0]


class Dragging(FormCase):
    def test_a_drag_held_below_the_grid_scrolls_to_row_4(self):
        form = self.start()
        for row, name in CITIES.items():
            form.add_city(str(row), name)
        form.wait_city(3)
        colours = form.colours()
        # the labels' widths in the three scrolling rows' places before the drag: Rio's, Paris's
        # and Rome's; Helsinki's, in row 4, is wider than Rome's by far
        before = form.view()
        widths = [before.ink(cell(1, row)).w for row in (1, 2, 3)]
        window = str(form.program.window)
        start = cell(2, 1).center()
        below = (start[0], GRID.bottom + 40)
        form.session.xdotool("mousemove", "--window", window, *map(str, start), "mousedown", "1")
        try:
            form.session.xdotool("mousemove", "--window", window, *map(str, cell(2, 2).center()))
            form.session.xdotool("mousemove", "--window", window, *map(str, below))

            def reached():
                """None once the grid shows rows 2 to 4, each with its own label, and column 2
                selected down to row 4; otherwise what is still wrong."""
                view = form.view()
                selected = main_colour(view, cell(2, 2, 1, 2))
                if selected in colours:
                    return "cell (2, 2) is not selected"
                if main_colour(view, cell(2, 4, 1, 2)) != selected:
                    return "the selection has not reached row 4"
                labels = [view.ink(cell(1, row, 1, 2)) for row in (2, 3, 4)]
                if any(label is None for label in labels):
                    return "a scrolling row shows no label"
                if abs(labels[0].w - widths[1]) > SAME_WIDTH or abs(labels[1].w - widths[2]) > SAME_WIDTH:
                    return "the labels of rows 2 and 3 are not in the first two places"
                if labels[2].w - widths[2] <= SAME_WIDTH:
                    return "the label in the last place is not Helsinki's"
                return None

            last = [None]

            def done():
                last[0] = reached()
                return last[0] is None

            wait_until(done, lambda: f"the drag to scroll to row 4; last seen: {last[0]}")
        finally:
            form.session.xdotool("mouseup", "1")


if __name__ == "__main__":
    unittest.main()
