"""Scrolling the grid with its scroll bars: labels go with their rows and hide when their cells
leave the view."""

import unittest

from citygrid_kit.form import GRID_CLIENT, SAME_WIDTH, TOP_LEFT, FormCase, ScrollBars, cell
from citygrid_kit.harness import Rect
from citygrid_kit.waiting import wait_until

# names of clearly different widths (more than SAME_WIDTH apart), so that a label over another
# row's cell shows
CITIES = {1: "Rio", 2: "Paris", 4: "Helsinki"}


class Scrolling(FormCase):
    def shows(self, form, colours, left_col, top_row):
        """None when the grid, scrolled to left_col and top_row, shows each city's label over its
        own row's column-1 cell and no label elsewhere; otherwise what is wrong."""
        view = form.view()
        if view.colours(TOP_LEFT) != {colours[0]}:
            return "something lies at the form's top-left corner"
        # the cells shown whole: scrolling moves whole rows and columns, so those of columns and
        # rows 1 to 3 of the view
        for row in range(top_row, top_row + 3):
            for col in range(left_col, left_col + 3):
                place = cell(col, row, left_col, top_row)
                name = CITIES.get(row) if col == 1 else None
                if name is None:
                    if form.label_over(view, place, colours):
                        return f"a label over cell ({col}, {row})"
                    continue
                if not form.label_over(view, place, colours):
                    return f"no label over cell (1, {row})"
                label, text = view.ink(place), view.ink(cell(2, row, left_col, top_row))
                if text is None or abs(label.w - text.w) > SAME_WIDTH:
                    return f"the label over cell (1, {row}) is not {name}'s"
        return None

    def wait_shows(self, form, colours, left_col, top_row):
        wrong = [None]

        def right():
            wrong[0] = self.shows(form, colours, left_col, top_row)
            return wrong[0] is None

        wait_until(
            right, lambda: f"the grid scrolled to column {left_col}, row {top_row}; last seen: {wrong[0]}"
        )

    def test_labels_follow_their_rows_and_hide_out_of_view(self):
        form = self.start()
        view = form.view()
        colours = form.colours(view)
        bars = ScrollBars(view, colours[1])
        self.assertTrue(bars.present())
        bar_strips = [
            Rect(GRID_CLIENT.x, GRID_CLIENT.bottom - bars.horizontal, GRID_CLIENT.w, bars.horizontal),
            Rect(GRID_CLIENT.right - bars.vertical, GRID_CLIENT.y, bars.vertical, GRID_CLIENT.h),
        ]
        for row, name in CITIES.items():
            form.add_city(str(row), name)
        # row 4 is out of view: its label shows nowhere, not even over the scroll bar
        self.wait_shows(form, colours, 1, 1)
        after = form.view()
        for strip in bar_strips:
            self.assertEqual(after.region(strip), view.region(strip), f"the scroll bar at {strip} changed")

        steps = [
            (bars.down_arrow, 1, 2),  # Rio's row leaves at the top, Helsinki's comes in
            (bars.up_arrow, 1, 1),
            (bars.right_arrow, 2, 1),  # column 1 leaves the view: no label anywhere
            (bars.left_arrow, 1, 1),
        ]
        for arrow, left_col, top_row in steps:
            with self.subTest(arrow=arrow.__name__):
                form.program.click(*arrow())
                self.wait_shows(form, colours, left_col, top_row)


if __name__ == "__main__":
    unittest.main()
