"""The window on a desktop: what the command line cannot change, the signals of the first
milliseconds, closing and minimising while a box is open, the wheel over the city labels, and what
the taskbar and the boxes' title bars show."""

import os
import re
import shutil
import signal
import subprocess
import unittest

import test_exit
from citygrid_kit.form import GRID, TITLE, Form, FormCase, cell
from citygrid_kit.harness import end_process
from citygrid_kit.waiting import wait_until

# The _MOTIF_WM_HINTS bits: flags (functions given), functions (minimise, maximise).
MWM_HINTS_FUNCTIONS, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 8, 16


def click_a_cell(form):
    form.program.click(*cell(3, 2).center())


def press_a_key(form):
    form.program.key("a")


def request_close(form):
    form.session.request_close(form.program.window)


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


def catches(pid, number):
    """Whether the process has its own handler for the signal, as the kernel reports it."""
    try:
        with open(f"/proc/{pid}/status") as status:
            mask = re.search(r"SigCgt:\s*([0-9a-f]+)", status.read())
    except OSError:
        return False
    return bool(mask) and bool(int(mask.group(1), 16) >> (number - 1) & 1)


class EarlySignals(FormCase):
    def test_a_signal_in_the_first_milliseconds_ends_the_program_with_code_0(self):
        for number in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=number.name):
                process = subprocess.Popen(
                    [os.environ["CITYGRID_EXE"]],
                    stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE,
                    env=self.session.env,
                )
                self.addCleanup(end_process, process)
                # as soon as the program takes the signal: long before its window could show
                wait_until(lambda: catches(process.pid, number) or process.poll() is not None, "the handler")
                process.send_signal(number)
                _, stderr = process.communicate(timeout=20)
                self.assertEqual(process.returncode, 0, stderr.decode(errors="replace"))
                self.assertNotIn(b"Exception", stderr)


class BoxesOnTheDesktop(FormCase):
    def assert_box_in_front(self, form, box):
        """The box shown, active and with the keyboard focus, the window behind it still up, and
        the program going on."""
        session = self.session
        wait_until(
            lambda: session.is_viewable(box)
            and session.active_window() == box
            and session.focus_window() == box,
            "the box to come to the front with the focus",
        )
        self.assertTrue(session.is_viewable(form.program.window))
        self.assertIsNone(form.program.process.poll())

    def assert_box_in_front_until_closed(self, form, box):
        """The box in front (assert_box_in_front), and what brought it there not kept for later:
        closing the box leaves the program running."""
        self.assert_box_in_front(form, box)
        form.program.key("Return")
        form.wait_closed(box)
        self.assertIsNone(form.program.process.poll())

    def test_the_box_asks_to_be_a_dialog_of_the_window_without_minimise_or_maximise(self):
        for open_box in [Form.open_city_box, Form.open_error_box]:
            with self.subTest(box=open_box.__name__):
                form = self.start()
                box = open_box(form)
                window = form.program.window
                transient = self.session.tool("xprop", "-id", str(box), "WM_TRANSIENT_FOR")
                self.assertIn(f"window id # {window:#x}", transient)
                types = self.session.prop(box, "_NET_WM_WINDOW_TYPE")
                self.assertTrue(types.startswith("_NET_WM_WINDOW_TYPE_DIALOG"), types)
                flags, functions = (
                    int(v, 16) for v in self.session.prop(box, "_MOTIF_WM_HINTS").split(",")[:2]
                )
                self.assertTrue(flags & MWM_HINTS_FUNCTIONS)
                self.assertFalse(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), hex(functions))
                form.program.close()

    def test_closing_the_window_while_a_box_is_open_brings_the_box_forward(self):
        for open_box in [Form.open_city_box, Form.open_error_box]:
            for close in [test_exit.click_close_button, test_exit.ask_the_window_manager]:
                with self.subTest(box=open_box.__name__, close=close.__name__):
                    form = self.start()
                    box = open_box(form)
                    close(form)
                    self.assert_box_in_front_until_closed(form, box)
                    form.program.close()

    def test_a_box_minimised_alone_comes_back_at_a_click_a_key_or_a_close_request(self):
        # A window manager that keeps a box with its window minimises both together; this one is
        # made to treat the box as the whole program's, as one that ignores the box's wishes does,
        # and minimises the box alone, leaving the window up and active.
        for action in [click_a_cell, press_a_key, request_close]:
            with self.subTest(action=action.__name__):
                form = self.start()
                box = form.open_city_box()
                window = form.program.window
                leader = self.session.tool("xprop", "-id", str(window), "WM_CLIENT_LEADER").split("#")[1]
                self.session.set_transient_for(box, int(leader, 16))
                self.session.xdotool("windowminimize", str(box))
                wait_until(lambda: not self.session.is_viewable(box), "the box to be minimised")
                wait_until(lambda: self.session.focus_window() == window, "the window to take the focus")
                action(form)
                self.assert_box_in_front_until_closed(form, box)
                form.program.close()


# xdotool's buttons for the wheel: up, down, left, right.
WHEEL_BACK = {"5": "4", "7": "6"}


class WheelOverLabels(FormCase):
    def test_the_wheel_over_a_city_label_scrolls_the_grid_as_over_any_cell(self):
        form = self.start()
        for row, name in [(1, "Rio"), (2, "Paris"), (3, "Helsinki")]:
            form.add_city(str(row), name)
            form.wait_city(row)
        program = form.program

        def wheel_over(rect, button):
            program.session.xdotool(
                "mousemove", "--window", str(program.window), *map(str, rect.center()), "click", button
            )

        for focused in [False, True]:
            if focused:
                # a click on a cell of column 2 gives the grid the focus
                program.click(*cell(2, 1).center())
            start = wait_until(lambda: (v := form.view()) and v.region(GRID), "the grid's picture")
            for button in ["5", "7"]:
                with self.subTest(focused=focused, button=button):
                    wheel_over(cell(3, 2), button)
                    scrolled = wait_until(
                        lambda: (r := form.view().region(GRID)) != start and r, "the grid to scroll"
                    )
                    program.session.xdotool("click", WHEEL_BACK[button])
                    wait_until(lambda: form.view().region(GRID) == start, "the grid to scroll back")
                    # the same over a label, whose cell shows column 1 of row 2
                    wheel_over(cell(1, 2), button)
                    wait_until(
                        lambda: form.view().region(GRID) == scrolled,
                        "the wheel over the label to scroll the grid as over the cell",
                    )
                    program.session.xdotool("click", WHEEL_BACK[button])
                    wait_until(
                        lambda: form.view().region(GRID) == start, "the grid to scroll back under the label"
                    )


def title_bar(session, box):
    """The box's title bar as the window manager draws it: a screenshot and the bar's rectangle on
    the screen, from the frame's top down to the client window."""
    frame = session.top_level(box)
    fx, fy, fw, _ = session.outer_geometry(frame)
    _, cy, _, _ = session.geometry(box)
    return session.screenshot(), (fx, fy, fw, cy - fy)


def bright(rgb):
    return min(rgb) > 200


def caption_block(image, bar):
    """The caption's pixels where the bar is wide enough to show it whole: the bright pixels of the
    bar's middle, far from the icon at its left and the buttons at its right, cut to their box."""
    x, y, w, h = bar
    left, right = x + w // 4, x + w * 3 // 4
    points = [(px, py) for py in range(y, y + h) for px in range(left, right) if bright(image.pixel(px, py))]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    x0, y0 = min(xs), min(ys)
    rows = [[bright(image.pixel(px, py)) for px in range(x0, max(xs) + 1)] for py in range(y0, max(ys) + 1)]
    return rows, y0 - y


def shows_block(image, bar, block, below_top):
    """Whether the bar shows the block's pixels somewhere along it, as far below its top edge."""
    x, y, w, _ = bar
    width = len(block[0])
    return any(
        all(
            bright(image.pixel(start + i, y + below_top + j)) == bit
            for j, row in enumerate(block)
            for i, bit in enumerate(row)
        )
        for start in range(x, x + w - width)
    )


class TitleOnTheDesktop(FormCase):
    def test_the_taskbar_shows_the_title_while_the_caption_stays_form1(self):
        form = self.start()
        window = form.program.window
        self.assertEqual(self.session.strings(window, "WM_ICON_NAME"), [TITLE])
        self.assertEqual(self.session.strings(window, "_NET_WM_ICON_NAME"), [TITLE])
        self.assertEqual(self.session.strings(window, "WM_NAME"), ["Form1"])
        self.assertEqual(self.session.strings(window, "_NET_WM_NAME"), ["Form1"])

    def test_a_box_is_wide_enough_to_show_its_caption_in_full(self):
        form = self.start()
        # a long name makes a wide box, whose title bar shows the caption whole: the reference
        box = form.open_city_box(row=1, name="Llanfairpwllgwyngyll " * 4)
        image, bar = title_bar(self.session, box)
        block, below_top = caption_block(image, bar)
        form.program.key("Return")
        form.wait_closed(box)
        # the narrowest box there is, for a short name, shows the same caption's pixels
        box = form.open_city_box(row=2, name="Oslo")
        image, bar = title_bar(self.session, box)
        self.assertLess(bar[2], 400, "the short name's box is not narrow")
        self.assertTrue(shows_block(image, bar, block, below_top), "the caption is cut short")
        form.program.key("Return")
        form.wait_closed(box)

    def test_an_empty_title_gives_boxes_without_a_caption(self):
        folder = os.path.join(self.session.tmp, "bin-dot")
        os.makedirs(folder)
        path = os.path.join(folder, ".x")
        shutil.copy2(os.environ["CITYGRID_EXE"], path)
        form = self.start(path)
        window = form.program.window
        # xprop shows an empty text as nothing after the "="
        self.assertEqual(self.session.prop(window, "WM_ICON_NAME"), "")
        self.assertEqual(self.session.strings(window, "WM_NAME"), ["Form1"])
        for open_box in [Form.open_city_box, Form.open_error_box]:
            with self.subTest(box=open_box.__name__):
                box = open_box(form, caption="")
                self.assertEqual(self.session.prop(box, "WM_NAME"), "")
                self.assertEqual(self.session.prop(box, "_NET_WM_NAME"), "")
                form.program.key("Return")
                form.wait_closed(box)


if __name__ == "__main__":
    unittest.main()
