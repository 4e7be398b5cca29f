"""The real-window tests' helpers for starting the program in surroundings of a test's making: its
environment changed, its window timed from exec, what it said on standard error kept."""

import subprocess
import time

from citygrid_kit import form, harness

# The longest the window may take from exec to shown, whatever the surroundings do.
SHOWN_WITHIN = 3.0


class Program(harness.Program):
    """The program started with a session's environment changed: a value of None removes a
    variable. prefix runs before the program (a command that changes its user, for instance).
    stderr, a file descriptor, takes the place of the file that keeps what the program says."""

    def __init__(self, session, executable, changes, prefix=(), stderr=None):
        super().__init__(session, executable)
        self.env = {k: v for k, v in dict(session.env, **changes).items() if v is not None}
        self.prefix = list(prefix)
        self.stderr_fd = stderr
        self.shown_after = None

    def start(self):
        with open(self._stderr_path, "wb") as err:
            began = time.monotonic()
            self.process = subprocess.Popen(
                self.prefix + [self.executable],
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=err if self.stderr_fd is None else self.stderr_fd,
                env=self.env,
            )
        # Polled as often as the X tools answer; a wait for the window to show and nothing else.
        self.window = harness.wait_until(
            lambda: self.session.windows(self.process.pid, "Form1"), self._no_window, 60.0, interval=0.005
        )[0]
        self.shown_after = time.monotonic() - began
        return self

    def _no_window(self):
        code = self.process.poll()
        state = "still running" if code is None else f"ended with code {code}"
        return f"the window Form1 (the program {state}; its standard error: {self.stderr()!r})"


class Case(form.FormCase):
    def start_in(self, changes, prefix=(), stderr=None):
        """Starts the program, checks that its window showed in time and is ready for input."""
        program = self.enterContext(Program(self.session, form.executable(), changes, prefix, stderr))
        self.addCleanup(self._report_stderr, program)
        print(f"{self.id()}: the window showed {program.shown_after * 1000:.0f} ms after exec", flush=True)
        self.assertLess(program.shown_after, SHOWN_WITHIN)
        program.wait_ready()
        return form.Form(program)

    def takes_a_city(self, window):
        """A city typed in and added: its name in column 2 of its row and its label over column 1."""
        window.add_city("2", "Paris")
        window.wait_city(2)

    def close(self, window):
        """Closed as a person closes it: exit code 0."""
        self.session.request_close(window.program.window)
        self.assertEqual(window.program.wait_exit(), 0)
        return window.program.stderr()
