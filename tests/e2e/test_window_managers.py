"""The window and its boxes under each window manager of the table, on one screen and on two
monitors, each shown on an output of its own of Xorg's dummy driver: the window where the manager
puts it and painted whole, both boxes modal and centred on the window's monitor and closing by Enter
and by Esc, the window's close with a box open, minimising the window or its box while the box is
open, and the exit code. Where a manager's own policy differs, its row says what that manager does,
and the case checks that instead."""

import unittest

from citygrid_kit.form import ROW_NUM, TILE_BORDER, TILE_TITLE, Form, FormCase, cell
from citygrid_kit.waiting import wait_until
from citygrid_kit.xsession import TWO_MONITORS


class Manager:
    """A row of the table: the window manager, the monitors of its screen, and its own policies.
    tiled: it sizes the window to fill its monitor instead of placing it; alt_f4: Alt+F4 closes
    the focused window; minimises_window: it minimises the window, and the box with it, when asked
    to; box_minimised: what asking it to minimise the box does, one of the three below."""

    def __init__(
        self,
        name,
        monitors=None,
        tiled=False,
        alt_f4=True,
        minimises_window=True,
        box_minimised="group",
    ):
        self.name, self.monitors = name, monitors
        self.tiled, self.alt_f4 = tiled, alt_f4
        self.minimises_window, self.box_minimised = minimises_window, box_minimised


# What minimising a box does: the window and the box go together, the box goes alone and leaves the
# window up, or the manager keeps the box up or brings it straight back (it has no minimise button,
# or the manager no minimising at all).
GROUP, ALONE, REFUSED = "group", "alone", "refused"

# The designed place and outer size of the window.
DESIGNED = (223, 222, 979, 563)


class UnderAWindowManager:
    """The cases for one row of the table."""

    manager = None

    def monitor_of_window(self, form):
        x, y, w, h = form.program.outer_geometry()
        return self.session.monitor_at(x + w // 2, y + h // 2)

    def test_the_window_stands_where_the_manager_puts_it(self):
        form = self.start()
        program = form.program

        def in_tile(x, y, w, h):
            # the client fills its monitor but for the manager's border and title bar
            monitor = self.session.monitor_at(x, y)
            left, top = x - monitor.x, y - monitor.y
            right, bottom = monitor.x + monitor.width - x - w, monitor.y + monitor.height - y - h
            return left == right == bottom and left <= TILE_BORDER and top <= TILE_TITLE

        # a window the manager has framed may still take the place the program asks for it then
        if self.manager.tiled:
            wait_until(
                lambda: in_tile(*self.session.geometry(program.window)),
                lambda: f"the client, at {self.session.geometry(program.window)}, to fill its tile",
            )
        else:
            wait_until(
                lambda: program.outer_geometry() == DESIGNED,
                lambda: f"the window, at {program.outer_geometry()}, to stand at {DESIGNED}",
            )

    def test_the_window_is_painted_whole(self):
        self.start().wait_painted_whole(controls=False)

    def test_both_boxes_are_modal_centred_on_the_windows_monitor_and_close_by_enter_and_esc(self):
        form = self.start()
        monitor = self.monitor_of_window(form)
        for open_box in [Form.open_city_box, Form.open_error_box]:
            for key in ["Return", "Escape"]:
                with self.subTest(box=open_box.__name__, key=key):
                    box = open_box(form)
                    geometry, _ = form.painted_box(box)
                    self.assert_centred_on(geometry, monitor)
                    row_num = form.try_input_behind(box)
                    form.program.key(key)
                    form.wait_closed(box)
                    self.assertEqual(form.view().region(ROW_NUM), row_num)
        self.assertIsNone(form.program.process.poll())

    def test_closing_the_window_with_a_box_open_brings_the_box_forward(self):
        form = self.start()
        box = form.open_error_box()
        self.session.request_close(form.program.window)
        wait_until(
            lambda: self.session.is_viewable(box)
            and self.session.active_window() == box
            and self.session.focus_window() == box,
            "the box to come to the front with the focus",
        )
        self.assertIsNone(form.program.process.poll())
        form.program.key("Return")
        form.wait_closed(box)
        self.session.request_close(form.program.window)
        self.assertEqual(form.program.wait_exit(), 0)

    def test_alt_f4_with_a_box_open(self):
        form = self.start()
        box = form.open_city_box()
        form.program.key("alt+F4")
        if self.manager.alt_f4:
            # the box has the focus: it closes, and the window stays
            form.wait_closed(box)
            self.assertIsNone(form.program.process.poll())
            form.program.key("alt+F4")
            self.assertEqual(form.program.wait_exit(), 0)
        else:
            # the key reaches the box, which takes no action on it
            form.program.key("Return")
            form.wait_closed(box)
            self.assertIsNone(form.program.process.poll())
            self.session.request_close(form.program.window)
            self.assertEqual(form.program.wait_exit(), 0)

    def assert_box_in_front(self, form, box):
        wait_until(
            lambda: self.session.is_viewable(box)
            and self.session.active_window() == box
            and self.session.focus_window() == box,
            lambda: "the box to come to the front with the focus (box shown: "
            f"{self.session.is_viewable(box)}, active window: {self.session.active_window()}, "
            f"focus: {self.session.focus_window()}, box {box}, window {form.program.window})",
        )
        self.assertTrue(self.session.is_viewable(form.program.window))
        self.assertIsNone(form.program.process.poll())

    def test_minimising_the_window_with_a_box_open_and_bringing_it_back(self):
        form = self.start()
        window = form.program.window
        box = form.open_error_box()
        self.session.request_minimise(window)
        if self.manager.minimises_window:
            wait_until(
                lambda: not self.session.is_viewable(window) and not self.session.is_viewable(box),
                "the window and its box to be minimised",
            )
        else:
            self.session.wait_window_manager()
            self.assertTrue(self.session.is_viewable(window) and self.session.is_viewable(box))
        # as a taskbar brings the window back: the box comes with it, in front
        self.session.xdotool("windowactivate", str(window))
        self.assert_box_in_front(form, box)
        form.program.key("Escape")
        form.wait_closed(box)

    def test_minimising_the_box_and_bringing_it_back(self):
        form = self.start()
        window = form.program.window
        box = form.open_city_box()
        self.session.request_minimise(box)
        if self.manager.box_minimised == GROUP:
            wait_until(
                lambda: not self.session.is_viewable(window) and not self.session.is_viewable(box),
                "the window to be minimised with its box",
            )
            self.session.xdotool("windowactivate", str(window))
        else:
            if self.manager.box_minimised == ALONE:
                wait_until(lambda: not self.session.is_viewable(box), "the box to be minimised")
            else:
                self.session.wait_window_manager()
                # xfwm4 takes the box down and maps it again at once, a step that may come after the
                # manager has taken in the request: the box must come back without any input
                wait_until(lambda: self.session.is_viewable(box), "the box to be up again")
            self.assertTrue(self.session.is_viewable(window))
            # a click on the window, which takes no input while the box is open, brings it back
            form.program.click(*cell(3, 2).center())
        self.assert_box_in_front(form, box)
        form.program.key("Return")
        form.wait_closed(box)


TABLE = [
    Manager("openbox", TWO_MONITORS),
    Manager("xfwm4", box_minimised=REFUSED),
    Manager("xfwm4", TWO_MONITORS, box_minimised=REFUSED),
    Manager("xfwm4-compositor", box_minimised=REFUSED),
    Manager("fluxbox", box_minimised=ALONE),
    Manager("icewm", box_minimised=REFUSED),
    Manager("metacity", box_minimised=ALONE),
    # a tiling manager without minimising, and without a binding of Alt+F4
    Manager("i3", tiled=True, alt_f4=False, minimises_window=False, box_minimised=REFUSED),
    Manager("i3", TWO_MONITORS, tiled=True, alt_f4=False, minimises_window=False, box_minimised=REFUSED),
]

# A class of cases for each row, as FormCase starts one X server for each class; CTest runs each
# class on its own, side by side with the other real-window groups: tests/e2e/CMakeLists.txt reads
# GROUPS, the classes' names, when the build is configured.
GROUPS = []
for _row in TABLE:
    _name = "".join(part.capitalize() for part in _row.name.split("-")) + (
        "TwoMonitors" if _row.monitors else ""
    )
    _attrs = {"manager": _row, "window_manager": _row.name, "monitors": _row.monitors}
    if _row.monitors:
        _attrs["screen"] = (
            max(m.x + m.width for m in _row.monitors),
            max(m.y + m.height for m in _row.monitors),
        )
    globals()[_name] = type(_name, (UnderAWindowManager, FormCase), _attrs)
    GROUPS.append(_name)
del _row, _name, _attrs


if __name__ == "__main__":
    unittest.main()
