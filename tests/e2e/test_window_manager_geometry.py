"""The window takes the place, size and state the window manager gives it: tiled by i3, maximised by
an openbox rule of the user's, and painted whole in either; and at 144 dots per inch its frame, fitted
in the screen's device pixels, lies wholly on the screen."""

import os
import unittest

from citygrid_kit.form import TILE_BORDER, TILE_TITLE, FormCase
from test_scaling import ScaledForm


class GivenGeometry:
    """The checks of a window whose size the window manager chose."""

    def test_the_window_is_painted_whole_also_after_a_box_closed_over_it(self):
        form = self.start()
        self.assert_given_geometry(form)
        form.wait_painted_whole()
        box = form.open_error_box()
        form.program.key("Return")
        form.wait_closed(box)
        form.wait_painted_whole()


class TiledByI3(GivenGeometry, FormCase):
    window_manager = "i3"

    def assert_given_geometry(self, form):
        # the tile: the whole screen but for i3's border and title bar
        x, y, w, h = self.session.geometry(form.program.window)
        width, height = self.screen
        self.assertTrue(
            x <= TILE_BORDER
            and y <= TILE_TITLE
            and x + w >= width - TILE_BORDER
            and y + h >= height - TILE_BORDER,
            (x, y, w, h),
        )


class MaximisedByAnOpenboxRule(GivenGeometry, FormCase):
    window_manager = "openbox-maximising"

    def assert_given_geometry(self, form):
        window = form.program.window
        state = self.session.prop(window, "_NET_WM_STATE") or ""
        self.assertIn("_NET_WM_STATE_MAXIMIZED_VERT", state)
        self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", state)
        self.assertEqual(form.program.outer_geometry(), (0, 0, *self.screen))


class At144DotsPerInch(FormCase):
    """Xft.dpi 144 on 1920 x 1080: Qt scales the window by 1.5, to 1280 x 720 logical pixels."""

    screen = (1920, 1080)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        resources = os.path.join(cls.session.tmp, "resources")
        with open(resources, "w") as f:
            f.write("Xft.dpi: 144\n")
        cls.session.tool("xrdb", "-nocpp", "-merge", resources)

    def test_the_whole_frame_is_on_the_screen(self):
        form = self.start(make_form=lambda program: ScaledForm(program, 1.5))
        frame = self.session.top_level(form.program.window)
        x, y, w, h = self.session.outer_geometry(frame)
        width, height = self.screen
        self.assertTrue(0 <= x and 0 <= y and x + w <= width and y + h <= height, (x, y, w, h))
        # the designed outer size, scaled, but for a device pixel or two of rounding
        self.assertLessEqual(abs(w - 979 * 1.5), 3, (x, y, w, h))
        self.assertLessEqual(abs(h - 563 * 1.5), 3, (x, y, w, h))


if __name__ == "__main__":
    unittest.main()
