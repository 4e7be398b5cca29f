"""Standard streams as launchers and daemons leave them: closed, all three or one of them, and
standard error a pipe whose reader has gone; each with the user's runtime folder and without it, in
which case Qt warns on standard error. In each the window shows within SHOWN_WITHIN of exec and
takes a city, and when its display connection breaks the program ends with exit code 1, never by a
signal."""

import os
import unittest

from surroundings import Case

# What the shell that starts the program closes, as a launcher's command line does.
CLOSED = {
    "all three": "<&- >&- 2>&-",
    "standard input": "<&-",
    "standard output": ">&-",
    "standard error": "2>&-",
}


def broken_pipe():
    """The writing end of a pipe whose reading end is closed: every write to it fails."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


class Streams(Case):
    def starts_and_ends_with_code_1(self, runtime, prefix=(), stderr=None):
        window = self.start_in({"XDG_RUNTIME_DIR": runtime}, prefix, stderr)
        self.takes_a_city(window)
        # The X server drops the program's connection, as xkill makes it do.
        self.session.xdotool("windowkill", str(window.program.window))
        code = window.program.wait_exit()
        self.assertEqual(code, 1, f"exit code {code} (a negative one is a signal)")

    def runtimes(self):
        return {"with its runtime folder": self.session.env["XDG_RUNTIME_DIR"], "without": None}

    def test_closed_streams_neither_hold_the_window_back_nor_turn_a_lost_display_into_a_signal(self):
        for closed, redirections in CLOSED.items():
            for runtime_case, runtime in self.runtimes().items():
                with self.subTest(closed=closed, runtime=runtime_case):
                    self.starts_and_ends_with_code_1(runtime, ["sh", "-c", f'exec "$0" {redirections}'])

    def test_standard_error_to_a_pipe_nobody_reads_ends_no_run_by_a_signal(self):
        for runtime_case, runtime in self.runtimes().items():
            with self.subTest(runtime=runtime_case):
                pipe = broken_pipe()
                self.addCleanup(os.close, pipe)
                self.starts_and_ends_with_code_1(runtime, stderr=pipe)


if __name__ == "__main__":
    unittest.main()
