"""Adding cities, their labels over the cells, the box a label's click opens and the error box of a
row that cannot hold a city."""

import os
import shutil
import unittest

from citygrid_kit.form import ADD_CITY, ROW_NUM, TITLE, TOP_LEFT, FormCase, cell
from citygrid_kit.harness import Rect, is_dark, is_red
from citygrid_kit.waiting import wait_until


def without(rect, hole):
    """The rectangle's pixels row by row with hole left out: what must not change when only the
    text in hole does."""
    return [
        Rect(rect.x, rect.y, rect.w, hole.y - rect.y),
        Rect(rect.x, hole.bottom, rect.w, rect.bottom - hole.bottom),
        Rect(rect.x, hole.y, hole.x - rect.x, hole.h),
        Rect(hole.right, hole.y, rect.right - hole.right, hole.h),
    ]


class Cities(FormCase):
    def test_typical_request_puts_the_name_in_column_2_and_the_label_over_column_1(self):
        form = self.start()
        before = form.view()
        # as a person does it from the start: Row_Num has the focus and its text is selected, and
        # Tab through Add_City and the grid selects City_name's text on the way in
        form.program.type("2")
        form.program.key("Tab", "Tab", "Tab")
        form.program.type("Paris")
        form.program.click(*ADD_CITY.center())
        view, text, label = form.wait_city(2)
        colours = form.colours(view)
        # the grid draws the text from the cell's left, 2 pixels in
        self.assertLessEqual(text.x - cell(2, 2).x, 4)
        # the label's text is centred across the cell and starts at the label's top
        left, right = label.x - cell(1, 2).x, cell(1, 2).right - label.right
        self.assertLessEqual(abs(left - right), 2, f"label text at {label}, cell {cell(1, 2)}")
        self.assertLessEqual(label.y - cell(1, 2).y, 5)
        # the label covers exactly its cell: the form's colour up to the cell's corners, while the
        # lines around it and the cells beside it keep the grid's look
        for x, y in [(0, 0), (63, 0), (0, 23), (63, 23)]:
            self.assertEqual(
                view.pixel(cell(1, 2).x + x, cell(1, 2).y + y), colours[0], f"label corner {x}, {y}"
            )
        around = cell(1, 2).inset(-1)
        for line in [
            Rect(around.x, around.y, around.w, 1),
            Rect(around.x, around.bottom - 1, around.w, 1),
            Rect(around.x, around.y, 1, around.h),
            Rect(around.right - 1, around.y, 1, around.h),
        ]:
            self.assertEqual(view.region(line), before.region(line), f"the grid line at {line} changed")
        for col, row in [(1, 3), (2, 1), (2, 3), (3, 2)]:
            self.assertTrue(form.empty_cell(view, cell(col, row), colours), f"cell ({col}, {row}) changed")
        self.assertEqual(len(view.colours(cell(1, 1))), 1, "the selected cell (1, 1) changed")
        self.assertEqual(view.colours(TOP_LEFT), {colours[0]})

    def test_a_new_city_replaces_the_rows_old_one(self):
        form = self.start()
        form.add_city("3", "Rio")
        _, rio, _ = form.wait_city(3)
        form.add_city("3", "Helsinki")
        # the longer name in both columns, and no older label left over the cell
        form.wait_city(3, lambda width: width > rio.w + 8)

    def test_a_click_on_the_label_names_the_city_in_a_box_that_enter_closes(self):
        form = self.start()
        form.add_city("2", "Paris")
        form.wait_city(2)
        form.program.click(*cell(1, 2).center())
        box = form.wait_box(TITLE)
        (x, y, w, h), screen = form.painted_box(box)
        # centred on the screen, text and no icon; where the box asked to be tells a misplaced box
        # that the window manager put where it liked from one put there by the program
        hints = " ".join(self.session.tool("xprop", "-id", str(box), "WM_NORMAL_HINTS").split())
        self.assert_centred((x, y, w, h), screen, f"its size hints: {hints}")
        box_pixels = [rgb for _, _, rgb in screen.pixels(x, y, w, h)]
        self.assertTrue(any(is_dark(rgb) for rgb in box_pixels), "the box shows no text")
        self.assertFalse(any(is_red(rgb) for rgb in box_pixels), "the city's box shows an icon")
        form.program.key("Return")
        form.wait_closed(box)
        self.assertIsNone(form.program.process.poll())

    def test_from_the_keyboard_enter_on_a_row_opens_the_box_of_its_city(self):
        form = self.start()
        form.add_city("2", "Paris")
        form.wait_city(2)
        form.add_city("3", "Reykjavik")
        form.wait_city(3)
        # out of every box's way, so that no box shows a button under the pointer
        self.session.xdotool("mousemove", "0", "0")

        def box_opened_by(key=None, click=None):
            """The size and the pixels of the box that a key or a click opens, closed again."""
            if click:
                form.program.click(*click)
            else:
                form.program.key(key)
            box = form.wait_box(TITLE)
            (x, y, w, h), screen = form.painted_box(box)
            form.program.key("Return")
            form.wait_closed(box)
            return (w, h), screen.region(x, y, w, h)

        # the click on Add_City left the focus there: Tab goes on to the grid, whose current cell is
        # still (1, 1), and the arrows go down to row 3
        form.program.key("Tab", "Down", "Down")
        by_enter = box_opened_by("Return")
        # the grid has the focus again once the box has closed
        by_space = box_opened_by("space")
        by_click = box_opened_by(click=cell(1, 3).center())
        other_row = box_opened_by(click=cell(1, 2).center())
        self.assertNotEqual(other_row, by_click, "the boxes of two cities look alike")
        self.assertEqual(by_enter[0], by_click[0], "Enter opened a box of another size than the click")
        self.assertEqual(by_enter, by_click, "Enter opened another box than a click on row 3's label")
        self.assertEqual(by_space, by_click, "the space bar opened another box than the click")
        self.assertIsNone(form.program.process.poll())

    def test_while_the_citys_box_is_open_the_form_takes_no_input(self):
        form = self.start()
        box = form.open_city_box(2, "Paris")
        row_num = form.try_input_behind(box)
        # the box closes by its window's close too; the window manager asks, whatever has the focus
        self.session.request_close(box)
        form.wait_closed(box)
        self.assertEqual(form.view().region(ROW_NUM), row_num)
        self.assertIsNone(form.program.process.poll())

    def test_a_row_that_cannot_hold_a_city_opens_the_error_box_and_changes_nothing(self):
        form = self.start()
        form.add_city("2", "Paris")
        form.wait_city(2)
        # Row_Num's own text is what changes; the rest of the window must not
        client = Rect(0, 0, *self.session.geometry(form.program.window)[2:])
        unchanged = without(client, ROW_NUM)
        before = form.view()
        # text ending in a letter gets a full stop, one ending in ")" does not; which row is
        # refused with which text is proven by the widget tests, here the box and its effect
        for row in ["abc", "", "-1", "0", "5"]:
            with self.subTest(row=row):
                form.enter(ROW_NUM, row)
                form.program.click(*ADD_CITY.center())
                box = form.wait_box(TITLE)
                (x, y, w, h), screen = form.painted_box(box)
                self.assertGreater(
                    sum(1 for _, _, rgb in screen.pixels(x, y, w, h) if is_red(rgb)), 20, "no error icon"
                )
                form.program.key("Escape")
                form.wait_closed(box)
                wait_until(
                    lambda: all(form.view().region(r) == before.region(r) for r in unchanged),
                    f"the window to look as before row '{row}'",
                )
        self.assertIsNone(form.program.process.poll())

    def test_the_title_comes_from_the_executables_name(self):
        for name, title in [("GRIDDEMO", "Griddemo"), ("grid.demo", "grid")]:
            with self.subTest(name=name):
                folder = os.path.join(self.session.tmp, "bin-" + name)
                os.makedirs(folder)
                path = os.path.join(folder, name)
                shutil.copy2(os.environ["CITYGRID_EXE"], path)
                form = self.start(path)
                form.add_city("abc", "Paris")
                box = form.wait_box(title)
                form.program.key("Return")
                form.wait_closed(box)
                form.program.close()


if __name__ == "__main__":
    unittest.main()
