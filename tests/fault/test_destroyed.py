"""The main window destroyed by another client on the display (a tool's destroy request, a window
manager gone wrong), while it is idle and while one of its boxes is open: the program notices that
its window is gone and ends with exit code 1 and one line on standard error that says what
happened, instead of running on with no window."""

import unittest

from surroundings import Case


def idle(window):
    pass


def error_box_open(window):
    window.open_error_box()


class Destroyed(Case):
    def test_a_main_window_destroyed_from_outside_ends_the_program_with_code_1_and_one_line(self):
        for state in [idle, error_box_open]:
            with self.subTest(state=state.__name__):
                window = self.start_in({})
                self.takes_a_city(window)
                state(window)
                program = window.program
                self.session.xdotool("windowclose", str(program.window))
                code = program.wait_exit()
                stderr = program.stderr()
                self.assertEqual(code, 1, f"exit code {code} (a negative one is a signal); {stderr!r}")
                self.assertEqual(
                    stderr,
                    "citygrid: another program on the display destroyed the main window; the program ends.\n",
                )


if __name__ == "__main__":
    unittest.main()
