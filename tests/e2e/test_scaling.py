"""The window under Qt's device-independent scaling (QT_SCALE_FACTOR): the layout's numbers hold in
logical pixels, and every label covers the inside of its cell exactly, device pixel for device pixel,
also at the fractional scales where rounding could leave a seam."""

import math
import unittest

from citygrid_kit.form import ADD_CITY, CITY_NAME, ROW_NUM, Form, FormCase, cell
from citygrid_kit.harness import Rect
from citygrid_kit.waiting import wait_until

SCALES = [1.25, 1.5, 2]


class ScaledForm(Form):
    """The form with its logical places turned into the X window's device pixels."""

    def __init__(self, program, scale):
        super().__init__(program)
        self.scale = scale

    def at(self, rect):
        x, y = rect.center()
        return round(x * self.scale), round(y * self.scale)

    def inside(self, rect):
        """The device pixels that lie wholly inside a logical rectangle."""
        s = self.scale
        x0, y0 = math.ceil(rect.x * s), math.ceil(rect.y * s)
        x1, y1 = math.floor(rect.right * s), math.floor(rect.bottom * s)
        return Rect(x0, y0, x1 - x0, y1 - y0)

    def enter(self, box, text):
        self.program.click(*self.at(box))
        self.program.key("ctrl+a")
        self.program.type(text)

    def add_city(self, row, name):
        self.enter(ROW_NUM, row)
        self.enter(CITY_NAME, name)
        self.program.click(*self.at(ADD_CITY))


def edges(rect):
    return [
        Rect(rect.x, rect.y, rect.w, 1),
        Rect(rect.x, rect.bottom - 1, rect.w, 1),
        Rect(rect.x, rect.y, 1, rect.h),
        Rect(rect.right - 1, rect.y, 1, rect.h),
    ]


class Scaling(FormCase):
    # large enough for the window at twice its size
    screen = (2560, 2048)

    def covered(self, form, view, row, colours):
        """None when the label of row covers the inside of its cell exactly; else what is wrong."""
        form_colour, cell_colour = colours
        inside = form.inside(cell(1, row))
        pixels = [rgb for _, _, rgb in view.pixels(inside)]
        # the label's colour, or its text's ink, darker than it; never the cell's or a line's seam
        if any(rgb != form_colour and max(rgb) >= min(form_colour) for rgb in pixels):
            return f"a seam inside cell (1, {row})"
        if all(rgb == form_colour for rgb in pixels):
            return f"no text on the label of row {row}"
        for edge in edges(inside):
            if view.colours(edge) != {form_colour}:
                return f"the label of row {row} leaves its cell's edge {edge} uncovered"
        # and no further: the next cell along the row starts with its own background
        beside = form.inside(cell(2, row))
        if form_colour in view.colours(Rect(beside.x, beside.y, 1, beside.h)):
            return f"the label of row {row} reaches into cell (2, {row})"
        return None

    def test_each_label_covers_its_cells_inside_exactly(self):
        for scale in SCALES:
            with self.subTest(scale=scale):
                form = self.start(
                    env={"QT_SCALE_FACTOR": str(scale)}, make_form=lambda program: ScaledForm(program, scale)
                )
                program = form.program
                _, _, width, height = self.session.geometry(program.window)
                # the logical client area, scaled
                self.assertLessEqual(abs(width - 979 * scale), 3 * scale + 12, (width, height))
                for row, name in [(1, "Rio"), (3, "Oslo")]:
                    form.add_city(str(row), name)
                view = form.view()
                form_colour = view.pixel(round(10 * scale), round(10 * scale))
                cell_colour = view.pixel(*form.at(cell(3, 2)))
                colours = (form_colour, cell_colour)
                self.assertNotEqual(form_colour, cell_colour)
                wrong = [None]

                def covered():
                    view = form.view()
                    wrong[0] = self.covered(form, view, 1, colours) or self.covered(form, view, 3, colours)
                    return wrong[0] is None and view

                view = wait_until(
                    covered, lambda: f"the labels over their cells at scale {scale}: {wrong[0]}"
                )
                # row 2 has no city: its cell keeps its own background, right up to both labels
                self.assertEqual(view.colours(form.inside(cell(1, 2))), {cell_colour})
                program.close()


if __name__ == "__main__":
    unittest.main()
