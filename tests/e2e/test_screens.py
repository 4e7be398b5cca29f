"""The window on screens of several sizes: at its designed place and size where they fit, else
moved the least distance into the screen and, where still too large, as large as the screen."""

import unittest

from citygrid_kit.form import ADD_CITY, GRID, TITLE, FormCase


class Placing:
    """The cases for one screen size; placed is where the window's outer frame must stand."""

    placed = None

    def test_the_window_stands_inside_the_screen(self):
        form = self.start()
        program = form.program
        self.assertEqual(program.outer_geometry(), self.placed)
        # the frame, with its title bar and buttons, wholly on the screen
        frame = self.session.top_level(program.window)
        x, y, w, h = self.session.outer_geometry(frame)
        width, height = self.screen
        self.assertTrue(0 <= x and 0 <= y and x + w <= width and y + h <= height, (x, y, w, h))
        # the grid and, where the client area has room for it, Add_City on the screen
        cx, cy = program.client_origin()
        self.assertLessEqual(cx + GRID.right, width)
        if self.placed[3] == 563:
            self.assertLessEqual(cy + ADD_CITY.bottom, height)


# Each screen, width and height, and where the window's outer frame stands on it: at its designed
# place where it fits, moved into the screen where it does not, and on 800 x 600 as wide as the screen.
PLACES = (
    ((1280, 1024), (223, 222, 979, 563)),
    ((1920, 1080), (223, 222, 979, 563)),
    ((1024, 768), (45, 205, 979, 563)),
    ((800, 600), (0, 37, 800, 563)),
)

# A class of cases for each screen, as FormCase starts one X server for each class.
for _screen, _placed in PLACES:
    _name = "Screen%dx%d" % _screen
    globals()[_name] = type(_name, (Placing, FormCase), {"screen": _screen, "placed": _placed})
del _screen, _placed, _name


class Screen640x400(Placing, FormCase):
    """Smaller than the controls' extent: the form's own scroll bar reaches what lies below."""

    screen = (640, 400)
    placed = (0, 0, 640, 400)

    def test_add_city_is_reached_through_the_forms_scroll_bar(self):
        form = self.start()
        program = form.program
        _, _, width, height = self.session.geometry(program.window)
        self.assertLess(height, ADD_CITY.y, "Add_City is in view without scrolling")
        # the vertical scroll bar's down arrow, at the bottom of the client area's right edge (the
        # window is wider than the controls, so there is no horizontal bar)
        for _ in range(10):
            program.click(width - 6, height - 6)
        # scrolled to the end, the controls' bottom edge (Add_City's) meets the client area's
        offset = ADD_CITY.bottom - height
        x, y = ADD_CITY.center()
        program.click(x, y - offset)
        box = form.wait_box(TITLE)
        program.key("Return")
        form.wait_closed(box)


if __name__ == "__main__":
    unittest.main()
