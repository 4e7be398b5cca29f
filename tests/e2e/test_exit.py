"""How the program ends: every way of closing its window, the signals of a session's end, and a
start without a display."""

import os
import signal
import subprocess
import tempfile
import unittest

from citygrid_kit.form import ADD_CITY, ROW_NUM, TITLE, FormCase, executable
from citygrid_kit.harness import Session, has_socket
from citygrid_kit.waiting import TIMEOUT, wait_until


def click_close_button(form):
    # openbox draws the close button at the right end of the title bar
    program = form.program
    x, y, w, _ = program.outer_geometry()
    _, right, top, _ = form.session.frame_extents(program.window)
    program.click_screen(x + w - right - 10, y + top // 2)


def press_alt_f4(form):
    # to the focused window through the server, where the window manager's key binding takes it
    form.program.key("alt+F4")


def ask_the_window_manager(form):
    form.session.request_close(form.program.window)


class Closing(FormCase):
    def assert_ended_normally(self, form):
        self.assertEqual(form.program.wait_exit(), 0)
        self.assertNotIn("Exception", form.program.stderr())

    def test_every_way_of_closing_the_window_ends_with_code_0(self):
        for close in [click_close_button, press_alt_f4, ask_the_window_manager]:
            with self.subTest(close=close.__name__):
                form = self.start()
                close(form)
                self.assert_ended_normally(form)

    def test_closing_after_additions_and_failures_ends_with_code_0(self):
        form = self.start()
        for row, name in [("1", "Rio"), ("2", "Paris"), ("abc", "Oslo"), ("2", "Rome"), ("9", "Lima")]:
            form.add_city(row, name)
            if not row.isdigit() or not 1 <= int(row) <= 4:
                box = form.wait_box(TITLE)
                form.program.key("Return")
                form.wait_closed(box)
        ask_the_window_manager(form)
        self.assert_ended_normally(form)

    def test_the_signals_of_a_sessions_end_end_with_code_0(self):
        for number in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=number.name):
                form = self.start()
                form.program.process.send_signal(number)
                self.assert_ended_normally(form)

    def test_an_open_box_does_not_keep_a_signal_from_ending_the_program(self):
        form = self.start()
        form.enter(ROW_NUM, "abc")
        form.program.click(*ADD_CITY.center())
        form.wait_box(TITLE)
        form.program.process.send_signal(signal.SIGTERM)
        self.assert_ended_normally(form)


class SignalWhileStarting(unittest.TestCase):
    def test_a_signal_while_the_program_is_still_starting_ends_it_with_code_0(self):
        for number in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=number.name), Session() as session:
                # A stopped server takes the connection into its backlog but never answers it: the
                # program waits in the middle of its start, with no window yet.
                session.server.send_signal(signal.SIGSTOP)
                process = session.spawn([executable()], "starting")
                wait_until(
                    lambda: has_socket(process.pid) or process.poll() is not None,
                    "the program to connect to the X server",
                )
                self.assertIsNone(process.poll(), session.log("starting"))
                process.send_signal(number)
                try:
                    code = process.wait(TIMEOUT)
                finally:
                    session.server.send_signal(signal.SIGCONT)
                self.assertEqual(code, 0, f"exit code {code} (a negative one is a signal)")
                self.assertEqual(session.log("starting").strip(), "")


class StartupFailure(unittest.TestCase):
    def test_the_report_of_a_layout_that_is_no_json_ends_its_message_with_a_full_stop(self):
        broken = os.path.join(os.environ["CITYGRID_BUILD_DIR"], "tests", "citygrid_unreadable")
        with Session() as session:
            process = session.spawn([broken], "unreadable")
            try:
                box = session.wait_window(process.pid, "Application Error")
                session.wait_placed(box)
                self.assertIn(
                    "The layout :/forms/Unit1.json of TForm1: it is no JSON document "
                    "(unterminated array at offset 33).\n",
                    session.log("unreadable"),
                )
                self.assertEqual(session.windows(process.pid, "Form1"), [])
                session.request_close(box)
                self.assertEqual(process.wait(TIMEOUT), 1, session.log("unreadable"))
            finally:
                if process.poll() is None:
                    process.kill()


class NoDisplay(unittest.TestCase):
    def test_without_a_display_it_says_so_and_exits_with_code_1(self):
        with tempfile.TemporaryDirectory() as home:
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8"}
            done = subprocess.run(
                [executable()], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT
            )
        stderr = done.stderr.decode(errors="replace")
        self.assertEqual(done.returncode, 1, stderr)
        self.assertIn("display", stderr.lower())


if __name__ == "__main__":
    unittest.main()
