"""The window as it opens: place, size, caption, name to the desktop, focus and the grid's look."""

import unittest

from citygrid_kit.form import CITY_NAME, GRID_CLIENT, ROW_NUM, TITLE, FormCase, ScrollBars, cell, selected
from citygrid_kit.harness import Rect
from citygrid_kit.waiting import wait_until


class WindowOpens(FormCase):
    def test_opens_at_its_place_with_its_outer_size(self):
        form = self.start()
        extents = self.session.frame_extents(form.program.window)
        self.assertIsNotNone(extents, "the window manager reports no frame")
        self.assertGreater(extents[2], 0, "the frame has no title bar")
        self.assertEqual(form.program.outer_geometry(), (223, 222, 979, 563))
        # the frame window itself, as the window manager made it, has the same outer geometry
        frame = self.session.top_level(form.program.window)
        self.assertNotEqual(frame, form.program.window)
        self.assertEqual(self.session.outer_geometry(frame), (223, 222, 979, 563))

    def test_caption_and_name_to_the_desktop(self):
        form = self.start()
        window = form.program.window
        self.assertEqual(self.session.strings(window, "WM_NAME"), ["Form1"])
        self.assertEqual(self.session.strings(window, "_NET_WM_NAME"), ["Form1"])
        self.assertEqual(self.session.strings(window, "WM_CLASS"), [TITLE, TITLE])
        icon = self.session.prop(window, "_NET_WM_ICON") or ""
        self.assertIn("Icon (32 x 32)", icon)

    def test_row_num_has_the_focus_with_its_text_selected(self):
        form = self.start()
        inner = ROW_NUM.inset(3)
        # the whole text selected: highlight across the box's text, none in the other edit box
        view = wait_until(
            lambda: (v := form.view()).count(inner, selected) > 50 and v, "Row_Num's text to show selected"
        )
        self.assertEqual(view.count(CITY_NAME.inset(3), selected), 0)
        highlight = [x for x, _, rgb in view.pixels(inner) if selected(rgb)]
        self.assertLess(min(highlight) - inner.x, 6, "the selection does not start at the text's start")
        self.assertGreater(max(highlight) - inner.x, 30, "the selection does not cover the text")

        # typing replaces the selected text: one character, no selection left
        form.program.type("7")

        def replaced():
            v = form.view()
            ink = v.ink(inner)
            return ink is not None and ink.w < 10 and v.count(inner, selected) == 0 and v

        wait_until(replaced, "'7' to replace Row_Num's text")

        # Tab, Tab, Tab: Add_City, the grid, then City_name, whose text is selected on the way in
        form.program.key("Tab", "Tab", "Tab")
        wait_until(
            lambda: form.view().count(CITY_NAME.inset(3), selected) > 50,
            "City_name's text to show selected after three Tabs",
        )
        form.program.key("Tab")
        view = wait_until(
            lambda: (v := form.view()).count(inner, selected) > 0 and v,
            "Row_Num to take the focus back with its text selected",
        )
        self.assertEqual(view.count(CITY_NAME.inset(3), selected), 0)

    def test_grid_shows_headings_white_cells_and_both_scroll_bars(self):
        form = self.start()
        view = form.view()
        form_colour, cell_colour = form.colours(view)
        self.assertNotEqual(form_colour, cell_colour)
        # inside the raised edges the fixed cells are in the form's colour, the others in the cells'
        for col, row in [(0, 0), (1, 0), (3, 0), (0, 1), (0, 3)]:
            self.assertEqual(
                view.colours(cell(col, row).inset(3)), {form_colour}, f"fixed cell ({col}, {row})"
            )
        for col, row in [(2, 1), (3, 2), (1, 3), (3, 3)]:
            self.assertEqual(view.colours(cell(col, row).inset(3)), {cell_colour}, f"cell ({col}, {row})")
        # the current cell, which is the selection, is (1, 1), drawn in the selection's colour
        (selection,) = view.colours(cell(1, 1))
        self.assertTrue(selected(selection), selection)
        bars = ScrollBars(view, cell_colour)
        self.assertTrue(bars.present(), f"scroll bars measured {bars.vertical} and {bars.horizontal} pixels")
        # the bars take their room inside the client edge: row 4 is out of view, row 3 whole
        self.assertGreaterEqual(GRID_CLIENT.bottom - bars.horizontal, cell(1, 3).bottom)
        self.assertLess(GRID_CLIENT.bottom - bars.horizontal, cell(1, 4).y + 12)
        # nothing at the form's top-left corner, where a label without a cell would lie
        self.assertEqual(view.colours(Rect(0, 0, 90, 105)), {form_colour})


if __name__ == "__main__":
    unittest.main()
