"""Fonts and their caches as a user's machine can leave them: no font cache and a home that cannot be
written, and no font at all that maps to the form's font. The window shows within SHOWN_WITHIN of
exec, draws, takes a city and reports no failure; closing it ends the program with exit code 0."""

import collections
import os
import re
import shutil
import tempfile
import unittest

from surroundings import Case, form, harness

# Lists one font folder and nothing else: no rules, no cache directory.
ONLY_FONTS_IN = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>{fonts}</dir>
</fontconfig>
"""
SYSTEM_CONFIGURATION = "/etc/fonts/fonts.conf"
SYSTEM_CONFIGURATION_DIR = "/etc/fonts/conf.d"
# The user a process run as root becomes, so that a read-only home is read-only for it too.
NOBODY = 65534


def selected_cell(view):
    """The grid's selected cell: the topmost run of 64 pixels in the selection's colour (the bluish
    colour that covers most pixels), as a rectangle 64 x 24, or None."""
    area = harness.Rect(0, 0, 600, 500)
    counts = collections.Counter(rgb for _, _, rgb in view.pixels(area) if rgb[2] > 150 and rgb[0] < 100)
    if not counts:
        return None
    selection = counts.most_common(1)[0][0]
    for y in range(area.h):
        run = 0
        for x in range(area.w):
            run = run + 1 if view.pixel(x, y) == selection else 0
            if run == 64 and view.pixel(x + 1, y) != selection:
                return harness.Rect(x - 63, y, 64, 24)
    return None


class Fonts(Case):
    def setUp(self):
        # Readable by every user, unlike the session's own directory.
        self.dir = tempfile.mkdtemp(prefix="citygrid-fonts-")
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def configuration(self, text):
        path = os.path.join(self.dir, "fonts.conf")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def without_caches(self):
        """The system's font configuration with its cache directories taken out: its fonts and its
        rules, which choose what stands in for the form's font, stay."""
        with open(SYSTEM_CONFIGURATION, encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r"<cachedir\b[^>]*>[^<]*</cachedir>", "", text)
        # Included files are found from the configuration's own folder.
        text = re.sub(
            r"(<include\b[^>]*>)\s*conf\.d\s*(</include>)", rf"\g<1>{SYSTEM_CONFIGURATION_DIR}\g<2>", text
        )
        self.assertNotIn("cachedir", text)
        self.assertIn(SYSTEM_CONFIGURATION_DIR, text)
        return self.configuration(text)

    def looks(self, window):
        view = window.view()
        return view.region(form.GRID), view.region(form.ADD_CITY)

    def test_without_a_font_cache_and_with_a_read_only_home_it_draws_as_ever(self):
        usual = self.start_in({})
        looks = self.looks(usual)
        self.close(usual)

        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        os.chmod(home, 0o555)
        prefix = []
        if os.geteuid() == 0:
            os.chown(runtime, NOBODY, NOBODY)
            prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        changes = {
            "FONTCONFIG_FILE": self.without_caches(),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CACHE_HOME": None,
        }
        window = self.start_in(changes, prefix)
        self.assertEqual(self.looks(window), looks)
        self.takes_a_city(window)
        self.assertEqual(self.close(window), "")
        self.assertEqual(os.listdir(home), [])

    def test_with_no_font_at_all_it_still_draws_and_reports_nothing(self):
        empty = os.path.join(self.dir, "no-fonts")
        os.makedirs(empty)
        window = self.start_in({"FONTCONFIG_FILE": self.configuration(ONLY_FONTS_IN.format(fonts=empty))})
        # The form scales by the height of the text that stands in for its font, so its controls are
        # not where the layout puts them: the city goes in from the keyboard, as the tab order leads
        # (Row_Num, Add_City, the grid, City_name), and the grid is found by its selected cell.
        program = window.program
        program.type("2")
        program.key("Tab", "Tab", "Tab")
        program.type("Paris")
        program.key("Tab", "Tab", "space")

        def city_shown():
            # Glyphs stand in as boxes: the name's cell gets ink and the label lies over its cell.
            view = program.view()
            first = selected_cell(view)
            if first is None:
                return False
            name, label = (harness.Rect(first.x + 65 * (col - 1), first.y + 25, 64, 24) for col in (2, 1))
            colours = view.pixel(10, 10), view.pixel(first.x + 65 * 2 + 32, first.y + 12)
            return view.ink(name) is not None and window.label_over(view, label, colours)

        harness.wait_until(city_shown, "a city in row 2")
        self.assertEqual(self.session.windows(window.program.process.pid, form.TITLE), [])
        self.assertEqual(self.close(window), "")


if __name__ == "__main__":
    unittest.main()
