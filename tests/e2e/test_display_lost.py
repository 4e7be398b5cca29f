"""The display goes away under the running program: the X server dies while the window is idle,
while one of its boxes is open, and while the program is still starting. Each time the program
must end with exit code 1 and a line on standard error that says why, never by a signal."""

import contextlib
import signal
import subprocess
import unittest

from citygrid_kit.form import Form, executable
from citygrid_kit.harness import Program, Session, has_socket
from citygrid_kit.waiting import TIMEOUT, wait_until

# Each state is brought about in a session of its own, whose server then dies; what a state starts
# is ended with the stack if the case fails on the way.


def started_form(session, stack):
    return Form(stack.enter_context(Program(session, executable())).wait_ready())


def idle(session, stack):
    form = started_form(session, stack)
    return form.program.process, form.program.stderr


def error_box_open(session, stack):
    form = started_form(session, stack)
    form.open_error_box()
    return form.program.process, form.program.stderr


def city_box_open(session, stack):
    form = started_form(session, stack)
    form.open_city_box(2, "Paris")
    return form.program.process, form.program.stderr


def still_starting(session, stack):
    # A stopped server takes the connection into its backlog but never answers it, so the program
    # waits in the middle of its start, before it has a window, until the server dies.
    session.server.send_signal(signal.SIGSTOP)
    process = session.spawn([executable()], "starting")
    wait_until(
        lambda: has_socket(process.pid) or process.poll() is not None,
        "the program to connect to the X server",
    )
    return process, lambda: session.log("starting")


class DisplayLost(unittest.TestCase):
    def test_the_x_server_dying_ends_the_program_with_code_1_and_a_message(self):
        for state in [idle, error_box_open, city_box_open, still_starting]:
            with self.subTest(state=state.__name__), Session() as session, contextlib.ExitStack() as stack:
                process, stderr = state(session, stack)
                self.assertIsNone(process.poll(), f"the program ended before the server died: {stderr()}")
                session.server.kill()
                try:
                    code = process.wait(TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.fail("the program did not end after the X server died")
                text = stderr()
                self.assertEqual(
                    code, 1, f"exit code {code} (a negative one is a signal); standard error:\n{text}"
                )
                lines = [line for line in text.splitlines() if line.strip()]
                self.assertTrue(lines, "nothing on standard error")
                self.assertTrue(
                    any("display" in line.lower() or "x11" in line.lower() for line in lines), text
                )
                for crash in ["Segmentation", "Aborted", "core dumped", "AddressSanitizer", "double free"]:
                    self.assertNotIn(crash, text)


if __name__ == "__main__":
    unittest.main()
