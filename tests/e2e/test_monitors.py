"""Two monitors on Xorg's dummy driver, an output each: the window moved onto the monitor that is not
the primary one, both boxes open centred on that monitor, also where the primary monitor is smaller
than the other; under openbox and under xfwm4."""

import unittest

from citygrid_kit.form import Form, FormCase
from citygrid_kit.waiting import wait_until
from citygrid_kit.xsession import TWO_MONITORS, Monitor

# A primary monitor of 1024 x 768 beside one of 1920 x 1080.
SMALL_LEFT = (Monitor("LEFT", 0, 0, 1024, 768), Monitor("RIGHT", 1024, 0, 1920, 1080))


class OnTheOtherMonitor:
    """The cases for one pair of monitors under one window manager."""

    def move_onto(self, form, monitor):
        """Has the window manager move the window onto monitor, as a pager or its move command does
        (a drag with the mouse meets the managers' resistance at the monitors' common edge)."""
        program = form.program
        _, _, w, h = program.outer_geometry()
        x, y = monitor.x + (monitor.width - w) // 2, monitor.y + (monitor.height - h) // 2
        self.session.xdotool("windowmove", str(program.window), str(x), str(y))

        def there():
            x, y, w, h = program.outer_geometry()
            return self.session.monitor_at(x + w // 2, y + h // 2) == monitor

        wait_until(there, lambda: f"the window on {monitor}: {program.outer_geometry()}")
        self.session.wait_placed(program.window)
        program.wait_ready()

    def test_both_boxes_open_centred_on_the_monitor_that_holds_the_window(self):
        form = self.start()
        right = self.monitors[1]
        self.move_onto(form, right)
        for open_box in [Form.open_city_box, Form.open_error_box]:
            with self.subTest(box=open_box.__name__):
                box = open_box(form)
                geometry, _ = form.painted_box(box)
                frame = self.session.outer_geometry(self.session.top_level(box))
                self.assert_centred_on(geometry, right, f"its frame at {frame}")
                fx, fy, fw, fh = frame
                self.assertTrue(
                    right.x <= fx
                    and fx + fw <= right.x + right.width
                    and right.y <= fy
                    and fy + fh <= right.y + right.height,
                    frame,
                )
                form.program.key("Return")
                form.wait_closed(box)


def screen_of(monitors):
    return max(m.x + m.width for m in monitors), max(m.y + m.height for m in monitors)


ROWS = [
    ("Openbox", "openbox", TWO_MONITORS),
    ("OpenboxSmallPrimary", "openbox", SMALL_LEFT),
    ("Xfwm4", "xfwm4", TWO_MONITORS),
    ("Xfwm4SmallPrimary", "xfwm4", SMALL_LEFT),
]

# A class of cases for each row, as FormCase starts one X server for each class.
for _name, _manager, _monitors in ROWS:
    globals()[_name] = type(
        _name,
        (OnTheOtherMonitor, FormCase),
        {"window_manager": _manager, "monitors": _monitors, "screen": screen_of(_monitors)},
    )
del _name, _manager, _monitors


if __name__ == "__main__":
    unittest.main()
