"""A city name of a megabyte, pasted as a person pastes it: the box its label opens is never, from the
moment the X server makes its window, larger than the screen, and it ends up painted, centred and
showing the text cut short, and closes at Enter."""

import unittest

from citygrid_kit import xproto
from citygrid_kit.form import ADD_CITY, ROW_NUM, TITLE, FormCase, cell
from citygrid_kit.harness import is_dark

# Words that wrap at their boundaries, a word wider than any line, which is broken anywhere, and
# names beyond Latin-1, over and over to a megabyte of UTF-8.
PART = "Zürich 東京 " + "Sankt Gallen am Bodensee " * 40 + "Llanfairpwllgwyngyll" * 60 + " "
NAME = PART * (1_000_000 // len(PART.encode()) + 1)
ROW = 2


def text_lines(screen, x, y, w, h):
    """The rows of text in a rectangle, top to bottom, as (top, bottom, left, right) of their dark
    pixels: runs of pixel rows with text, apart by at least one row without."""
    lines, top = [], None
    for row in range(y, y + h + 1):
        ink = [col for col in range(x, x + w) if row < y + h and is_dark(screen.pixel(col, row))]
        if ink and top is None:
            top, left, right = row, ink[0], ink[-1]
        elif ink:
            left, right = min(left, ink[0]), max(right, ink[-1])
        elif top is not None:
            lines.append((top, row - 1, left, right))
            top = None
    return lines


def ends_in_ellipsis(screen, line):
    """Whether a row of text ends in "…": its last three marks are dots no more than three pixels
    across, on one baseline, after a letter taller than they are. The name has no other dots."""
    top, bottom, left, right = line

    def ink(col):
        return [row for row in range(top, bottom + 1) if is_dark(screen.pixel(col, row))]

    # the marks from the right: runs of columns with ink, as their top and bottom rows and width
    marks, col = [], right
    while col >= left and len(marks) < 4:
        rows, width = [], 0
        while col >= left and (column := ink(col)):
            rows, width, col = rows + column, width + 1, col - 1
        if rows:
            marks.append((min(rows), max(rows), width))
        col -= 1
    if len(marks) < 4:
        return False
    dots, letter = marks[:3], marks[3]
    return (
        all(last - first < 3 and width <= 3 for first, last, width in dots)
        and len({last for _, last, _ in dots}) == 1
        and letter[1] - letter[0] > 4
    )


class LongName(FormCase):
    def open_box(self):
        """Pastes the name into City_name, adds it in ROW and clicks its label, with every window
        the X server makes from the click on in a log. Returns the form, the box and the log."""
        form = self.start()
        program = form.program
        owner = form.paste_name(NAME)
        # copied back out of City_name, the whole megabyte as it was, non-Latin-1 text included
        copied = form.copy_name_back(owner)
        self.assertEqual(len(copied), len(NAME))
        changed = next((i for i, (a, b) in enumerate(zip(copied, NAME)) if a != b), None)
        if changed is not None:
            self.fail(f"the name came back changed at {changed}: {copied[changed:changed + 20]!r}")
        form.enter(ROW_NUM, str(ROW))
        program.click(*ADD_CITY.center())
        form.wait_city(ROW)
        log = self.enterContext(xproto.GeometryLog(self.session.display))
        program.click(*cell(1, ROW).center())
        return form, form.wait_box(TITLE), log

    def assert_within_the_screen(self, log, box):
        """Every size the box's window has had since the server made it no larger than the screen,
        and wherever it stood on the root, on the screen."""
        width, height = self.screen
        states = log.states(box)
        self.assertTrue(log.complete(box), f"the box's window changed unseen: {states}")
        self.assertEqual((states[0].event, states[0].parent), ("created", None), states)
        for state in states:
            self.assertTrue(state.width <= width and state.height <= height, f"{state}; all: {states}")
        for state in states:
            if state.parent is None:
                self.assertTrue(on_screen(state, self.screen), f"{state}; all: {states}")

    def test_a_pasted_megabyte_name_opens_a_box_no_larger_than_the_screen(self):
        form, box, log = self.open_box()
        self.assert_within_the_screen(log, box)
        (x, y, w, h), screen = form.painted_box(box)
        self.assert_centred((x, y, w, h), screen)
        # the text: lines wrapped at word boundaries within half the screen, the long word's lines
        # reaching further, and the last shown line cut short with "…"; below it the OK button,
        # centred, whose edges and caption are the rows of ink at the bottom that start far from
        # the text's left edge
        lines = text_lines(screen, x + 2, y + 2, w - 4, h - 4)
        button = []
        while lines and lines[-1][2] > x + w // 4:
            button.append(lines.pop())
        self.assertTrue(button, "no OK button below the text")
        left, right = min(row[2] for row in button), max(row[3] for row in button)
        self.assertLessEqual(
            abs((left + right) / 2 - (x + (w - 1) / 2)), 3, f"the button at {left} to {right}"
        )
        self.assertGreater(len(lines), 20, lines)
        left = min(line[2] for line in lines)
        wide = [line for line in lines if line[3] - left > screen.width // 2]
        self.assertGreater(len(wide), 1, "no line of the long word broken anywhere")
        self.assertGreater(len(lines) - len(wide), 1, "no line wrapped at a word boundary")
        last = text_lines(screen, x + 2, lines[-1][0], w - 4, lines[-1][1] - lines[-1][0] + 1)[0]
        self.assertTrue(ends_in_ellipsis(screen, last), f"the last line, {last}, does not end in '…'")
        form.program.key("Return")
        form.wait_closed(box)
        self.assert_within_the_screen(log, box)
        # the program goes on
        form.add_city("3", "Oslo")
        form.wait_city(3)
        self.assertIsNone(form.program.process.poll())

    def test_the_frame_of_a_megabyte_names_box_never_reaches_past_the_screen(self):
        form, box, log = self.open_box()
        frames = log.parents(box)
        self.assertTrue(frames, "the window manager framed no box")
        for frame in frames:
            states = log.states(frame)
            self.assertTrue(log.complete(frame), f"the frame changed unseen: {states}")
            for state in states:
                if state.parent is None:
                    self.assertTrue(on_screen(state, self.screen), f"the frame at {state}; all: {states}")
        form.program.key("Return")
        form.wait_closed(box)


def on_screen(state, screen):
    width, height = screen
    x, y, extra = state.x, state.y, 2 * state.border
    return 0 <= x and 0 <= y and x + state.width + extra <= width and y + state.height + extra <= height


if __name__ == "__main__":
    unittest.main()
