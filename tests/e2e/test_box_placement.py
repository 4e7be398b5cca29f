"""A box is placed once, before its window is mapped: an X event log of twenty opens of a short name's
box and of a megabyte name's shows neither the box's window nor its frame moved or resized once it is
mapped, up to its closing. Each open has a log of its own, begun before the click that opens the box,
which sees every frame and every box's own window whole, from the moment the server makes it."""

import unittest

from citygrid_kit import xproto
from citygrid_kit.form import ADD_CITY, ROW_NUM, FormCase, cell
from test_long_name import NAME

OPENS = 20


class BoxesStayWhereTheyOpen(FormCase):
    def assert_still_once_mapped(self, log, window, what):
        """From the window's first mapping to its unmapping, one place and one size in one parent."""
        states = log.states(window)
        first = next((i for i, state in enumerate(states) if state.mapped), None)
        self.assertIsNotNone(first, f"{what} was never mapped: {states}")
        shown = states[first]
        for state in states[first + 1 :]:
            if not state.mapped:
                break
            self.assertEqual(
                (state.parent, state.x, state.y, state.width, state.height),
                (shown.parent, shown.x, shown.y, shown.width, shown.height),
                f"{what} {state} once mapped {shown}; all: {states}",
            )

    def open_and_close(self, form, row):
        """Opens the box of row's label, painted, and closes it with Enter; returns the box's window
        and its height."""
        form.program.click(*cell(1, row).center())
        box = form.wait_box()
        (_, _, _, height), _ = form.painted_box(box)
        form.program.key("Return")
        form.wait_closed(box)
        return box, height

    def assert_boxes_still(self, form, row):
        """Opens row's box OPENS times, each from a click on the label, with every window the X
        server makes from the click on in a log; returns the boxes' heights."""
        heights = []
        for i in range(OPENS):
            with self.subTest(open=i), xproto.GeometryLog(self.session.display) as log:
                box, height = self.open_and_close(form, row)
                heights.append(height)
                # A frame is a window of the root, whose every change the log sees; the box's own
                # window, which its maker watches from its making, has all its changes in the
                # server's record wherever the window manager puts it.
                frames = log.parents(box)
                self.assertTrue(frames, "the window manager framed no box")
                for frame in frames:
                    self.assertTrue(log.complete(frame), f"the frame changed unseen: {log.states(frame)}")
                    self.assert_still_once_mapped(log, frame, "the box's frame")
                self.assertTrue(log.complete(box), f"the box's window changed unseen: {log.states(box)}")
                self.assert_still_once_mapped(log, box, "the box's window")
        return heights

    def test_a_short_names_box_never_moves_once_mapped(self):
        form = self.start()
        form.add_city("2", "Oslo")
        form.wait_city(2)
        heights = self.assert_boxes_still(form, 2)
        self.assertTrue(all(h < self.screen[1] // 4 for h in heights), heights)

    def test_a_megabyte_names_box_never_moves_once_mapped(self):
        form = self.start()
        form.copy_name_back(form.paste_name(NAME))
        form.enter(ROW_NUM, "2")
        form.program.click(*ADD_CITY.center())
        form.wait_city(2)
        heights = self.assert_boxes_still(form, 2)
        # the megabyte's boxes, as tall as the screen lets them be
        self.assertTrue(all(h > self.screen[1] // 2 for h in heights), heights)


if __name__ == "__main__":
    unittest.main()
