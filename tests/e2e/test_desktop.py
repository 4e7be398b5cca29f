"""The window on a desktop: what the command line cannot change, the signals of the first
milliseconds, closing and minimising while a box is open, the wheel over the city labels, and what
the taskbar and the boxes' title bars show."""

import unittest

from form import TITLE, FormCase, cell


class CommandLine(FormCase):
    def test_qts_own_options_change_nothing(self):
        args = ["-qwindowtitle", "Foo", "-reverse", "-qwindowgeometry", "300x200+0+0", "-style", "windows"]
        form = self.start(args=args)
        window = form.program.window
        self.assertEqual(self.session.strings(window, "WM_NAME"), ["Form1"])
        self.assertEqual(form.program.outer_geometry(), (223, 222, 979, 563))
        # not mirrored: the label lies over column 1, next to the heading column on the left
        form.add_city("2", "Paris")
        view, text, label = form.wait_city(2)
        self.assertLess(label.x, text.x)
        self.assertTrue(form.label_over(view, cell(1, 2), form.colours(view)))
        self.assertEqual(self.session.strings(window, "WM_CLASS"), [TITLE, TITLE])


if __name__ == "__main__":
    unittest.main()
