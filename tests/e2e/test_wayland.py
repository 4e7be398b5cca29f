"""The program on a Wayland desktop, with a headless weston and its XWayland module standing in for
the session. Started as a Wayland desktop starts programs (WAYLAND_DISPLAY, DISPLAY for XWayland,
XDG_SESSION_TYPE=wayland), the program goes through XWayland as an X client; with
QT_QPA_PLATFORM=wayland it is a native Wayland client, DISPLAY or not. A headless compositor has no
seat, so both are driven through the accessibility bus, as a screen reader drives the program, and
the grid is read through it too.

Self-contained but for xsession's look-up of a name on the session bus and xproto's X protocol:
weston, Xwayland and the accessibility bus, nothing of the X11 tests' harness. Run inside a private session
bus (dbus-run-session), as ctest runs it. Every process it starts is ended by its id; every wait has
a deadline."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from citygrid_kit import waiting, xproto
from citygrid_kit.xsession import session_bus_has

WAIT_SECONDS = 60.0
POLL_SECONDS = 0.05
DESIGNED_PLACE = (223, 222)


def wait_on_weston_or_bus(condition, what, timeout=WAIT_SECONDS):
    """condition()'s first true value, for what weston makes (its socket, its X display) and what the
    accessibility bus shows; fails when the deadline passes first. The accessibility bus may answer
    with an error while a window is being made, which counts as not yet; a failed check or a
    missing module fails at once."""
    return waiting.wait_until(condition, what, timeout, POLL_SECONDS, not_yet=(Exception,))


def stop(process):
    """Ends the process and what it started (it leads a process group of its own): SIGTERM, then
    SIGKILL if it outlives a deadline."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if process.poll() is not None:
            return
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=10)
            return
        except subprocess.TimeoutExpired:
            pass


class Weston:
    """A headless weston with the desktop shell and XWayland, on a socket of its own in a runtime
    folder of its own. Xwayland starts when the first X client connects; its display is the one
    weston names in its log."""

    def __init__(self, runtime_dir):
        self.runtime_dir = runtime_dir
        self.socket = f"citygrid-{os.getpid()}"
        self.log_path = os.path.join(runtime_dir, "weston.log")
        self.process = None

    def __enter__(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(name, None)
        self.process = subprocess.Popen(
            [
                "weston",
                "--backend=headless-backend.so",
                # room for the designed window: on a smaller output the program moves it inside
                "--width=1920",
                "--height=1080",
                f"--socket={self.socket}",
                "--xwayland",
                "--idle-time=0",
                f"--log={self.log_path}",
            ],
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.STDOUT,
            start_new_session=True,
        )
        self.display = wait_on_weston_or_bus(self._xwayland_display, "weston to listen for X clients")
        wait_on_weston_or_bus(
            lambda: os.path.exists(os.path.join(self.runtime_dir, self.socket)), "weston's socket"
        )
        return self

    def __exit__(self, *exc):
        stop(self.process)

    def _xwayland_display(self):
        if self.process.poll() is not None:
            raise AssertionError(f"weston ended with exit code {self.process.returncode}:\n{self.log()}")
        found = re.search(r"xserver listening on display (:\d+)", self.log())
        return found and found.group(1)

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


class AccessibilityBus:
    """The desktop's accessibility bus in the session bus this test runs in."""

    def __init__(self, runtime_dir):
        self.runtime_dir = runtime_dir
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            start_new_session=True,
        )
        wait_on_weston_or_bus(lambda: session_bus_has("org.a11y.Bus"), "the accessibility bus")
        return self

    def __exit__(self, *exc):
        stop(self.process)


def find(root, role, name):
    import pyatspi

    return pyatspi.findDescendant(
        root, lambda a: a is not None and a.getRoleName() == role and a.name == name, breadth_first=True
    )


def x_windows(x, pid):
    """The X windows of the process, found by _NET_WM_PID among the root's children and theirs:
    weston's window manager puts each top-level window into a frame window of its own."""
    found = []
    for window in x.top_windows():
        owner = x.cardinals(window, "_NET_WM_PID")
        if owner and owner[0] == pid:
            found.append(window)
    return found


def form_window(pid):
    """The accessible of the program's window Form1, once the bus knows it."""
    import pyatspi

    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            for window in app:
                if window is not None and window.name == "Form1":
                    return window
    return None


class WaylandDesktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("run it inside dbus-run-session")
        cls.runtime_dir = tempfile.mkdtemp(prefix="citygrid-wayland-")
        cls.addClassCleanup(shutil.rmtree, cls.runtime_dir, ignore_errors=True)
        os.chmod(cls.runtime_dir, 0o700)
        # This process reads the accessibility bus from the session bus, never from an X display.
        for name in ("DISPLAY", "AT_SPI_BUS_ADDRESS"):
            os.environ.pop(name, None)
        cls.weston = cls.enterClassContext(Weston(cls.runtime_dir))
        cls.enterClassContext(AccessibilityBus(cls.runtime_dir))

    def start(self, **env):
        program_env = dict(
            os.environ,
            XDG_RUNTIME_DIR=self.runtime_dir,
            WAYLAND_DISPLAY=self.weston.socket,
            XDG_SESSION_TYPE="wayland",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            QT_ACCESSIBILITY="1",
        )
        for name in ("QT_QPA_PLATFORM", "DISPLAY"):
            program_env.pop(name, None)
        program_env.update(env)
        stderr = open(
            os.path.join(self.runtime_dir, f"program-{len(os.listdir(self.runtime_dir))}.stderr"), "w+b"
        )
        self.addCleanup(stderr.close)
        process = subprocess.Popen(
            [os.environ["CITYGRID_EXE"]],
            env=program_env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=stderr,
            start_new_session=True,
        )
        self.addCleanup(stop, process)
        self.addCleanup(self._report, process, stderr)
        return process

    def _report(self, process, stderr):
        stderr.seek(0)
        text = stderr.read().decode(errors="replace")
        if text.strip():
            print(f"--- standard error of the program:\n{text}", flush=True)
        if process.poll() is None or process.returncode != 0:
            print(f"--- weston's log:\n{self.weston.log()}", flush=True)

    def wait_form(self, process):
        def shown():
            self.assertIsNone(process.poll(), f"the program ended with exit code {process.returncode}")
            return form_window(process.pid)

        return wait_on_weston_or_bus(shown, "Form1 on the accessibility bus")

    def add_city(self, form, row, name):
        """Types the row and the name into the edit boxes and presses Add_City, through the
        accessible interfaces of the edit boxes and the button."""
        for box_name, typed in (("Row_Num", row), ("City_name", name)):
            box = wait_on_weston_or_bus(lambda: find(form, "text", box_name), f"the edit box {box_name}")
            box.queryEditableText().setTextContents(typed)
            wait_on_weston_or_bus(
                lambda: box.queryText().getText(0, -1) == typed, f"{box_name} to read {typed!r}"
            )
        add_city = wait_on_weston_or_bus(lambda: find(form, "push button", "Add_City"), "the button Add_City")
        action = add_city.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names)
        action.doAction(names.index("Press"))

    def wait_city(self, form, row, name):
        """The grid's cell (2, row) reads the name: the table's column 1 and row row - 1, since the
        heading row and column are its headers."""
        grid = wait_on_weston_or_bus(
            lambda: find(form, "table", "StringGrid1"), "the grid StringGrid1"
        ).queryTable()
        wait_on_weston_or_bus(
            lambda: grid.getAccessibleAt(row - 1, 1).name == name, f"{name} in the grid's cell (2, {row})"
        )
        wait_on_weston_or_bus(lambda: find(form, "label", name), f"the city label {name}")

    def test_through_xwayland_it_asks_for_its_place_takes_a_city_and_a_close_ends_it_with_0(self):
        process = self.start(DISPLAY=self.weston.display)
        x = xproto.Connection(self.weston.display)
        self.addCleanup(x.close)

        def x_window():
            self.assertIsNone(process.poll(), f"the program ended with exit code {process.returncode}")
            shown = [w for w in x_windows(x, process.pid) if x.viewable(w)]
            return next((w for w in shown if x.text(w, xproto.WM_NAME) == "Form1"), None)

        # an X client: the window is Xwayland's, not a Wayland surface of its own
        window = wait_on_weston_or_bus(x_window, "Form1 as an X window of Xwayland")
        # WM_CLASS: the instance's name and the class's, each ended by a NUL
        self.assertEqual(x.text(window, xproto.WM_CLASS).split("\0")[:2], ["citygrid", "citygrid"])
        # It asks for its designed place as on X11; where it opens is the compositor's choice, and
        # weston's shell places every window itself.
        # WM_NORMAL_HINTS as stored: flags, then the place that window managers read
        hints = x.cardinals(window, xproto.WM_NORMAL_HINTS)
        user_position, program_position = 1, 4
        self.assertTrue(hints[0] & (user_position | program_position), list(hints))
        self.assertEqual(tuple(hints[1:3]), DESIGNED_PLACE)
        form = self.wait_form(process)

        # A headless weston has no seat: no window gets the focus, its window manager undoes any
        # focus an X client sets, and Xwayland ends on XTEST pointer motion, so no key or click can
        # reach the window. The city goes in through the accessibility bus, as a screen reader does it.
        self.add_city(form, "2", "Paris")
        self.wait_city(form, 2, "Paris")

        # what weston's window manager sends when its close button is clicked
        delete = x.atom("WM_DELETE_WINDOW")
        self.assertIn(delete, x.cardinals(window, "WM_PROTOCOLS") or ())
        x.send_client_message(window, "WM_PROTOCOLS", (delete, 0, 0, 0, 0), to_root=False)  # CurrentTime
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), 0)

    def test_native_wayland_shows_the_window_adds_a_city_through_the_accessibility_bus_and_ends_on_sigterm(
        self,
    ):
        import pyatspi

        # DISPLAY is set as on any Wayland desktop: the platform asked for wins over XWayland
        process = self.start(QT_QPA_PLATFORM="wayland", DISPLAY=self.weston.display)
        form = self.wait_form(process)
        wait_on_weston_or_bus(lambda: form.getState().contains(pyatspi.STATE_SHOWING), "Form1 to show")
        self.add_city(form, "3", "Oslo")
        self.wait_city(form, 3, "Oslo")
        x = xproto.Connection(self.weston.display)
        self.addCleanup(x.close)
        self.assertEqual(x_windows(x, process.pid), [], "the program made X windows on Xwayland")

        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), 0)


if __name__ == "__main__":
    unittest.main()
