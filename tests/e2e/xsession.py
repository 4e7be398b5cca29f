"""A virtual X session for what runs the real program in a real X server: Xvfb on a display it picks
itself (-displayfd), so that sessions run side by side; if asked, openbox drawing the frames and a
session bus of its own. The end-to-end tests, the accessibility check, the memcheck session and the
start-up benchmark all start their X server here; the accessibility check and the Wayland test ask
the session bus for its names here. Every process started here is ended by its own process id."""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

# Long enough for a loaded two-core machine; a start that works returns as soon as it is done.
START_TIMEOUT = 60.0


def end_process(process, grace=5.0):
    """Ends a child that is no longer needed, by its pid: TERM, then KILL."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def read_line(fd, process, what, timeout=START_TIMEOUT):
    """The first line a starting process writes to the pipe fd, without its newline. The pipe's
    other end must be closed in this process, so that the process ending shows as the pipe's end."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise RuntimeError(f"{what} reported nothing within {timeout:.0f} s")
        chunk = os.read(fd, 256)
        if not chunk:
            code = process.poll()
            raise RuntimeError(
                f"{what} ended before it reported" + (f" (exit code {code})" if code is not None else "")
            )
        data += chunk
    return data.decode().strip()


def start_reporting(popen, argv, what, timeout=START_TIMEOUT, **kwargs):
    """Starts argv, in which "{fd}" stands for a pipe the process writes one line to once it is
    ready (Xvfb's display number, dbus-daemon's address); returns the process and that line.
    popen makes the process (subprocess.Popen or a caller's own that keeps track of it)."""
    read_end, write_end = os.pipe()
    try:
        process = popen([a.replace("{fd}", str(write_end)) for a in argv], pass_fds=(write_end,), **kwargs)
        os.close(write_end)
        write_end = None
        return process, read_line(read_end, process, what, timeout)
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)


def start_xvfb(width, height, popen=subprocess.Popen, extra_args=(), **kwargs):
    """Xvfb on a free display, with one screen of width x height at 24 bits; returns the process and
    the display's name. Xvfb reports the display once it accepts connections."""
    argv = [
        "Xvfb",
        "-displayfd",
        "{fd}",
        "-screen",
        "0",
        f"{width}x{height}x24",
        "-nolisten",
        "tcp",
        "-noreset",
    ]
    process, number = start_reporting(popen, argv + list(extra_args), "Xvfb", **kwargs)
    return process, ":" + number


def session_bus_has(name):
    """Whether a process owns name on the session bus of this process's environment. GLib is
    imported here, for the callers that have a session bus: the X session itself needs none."""
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "NameHasOwner",
        GLib.Variant("(s)", (name,)),
        GLib.VariantType("(b)"),
        Gio.DBusCallFlags.NONE,
        -1,
        None,
    )
    return reply.unpack()[0]


class Started:
    """A context manager that starts on entering and closes on leaving, and also when starting
    fails halfway, so nothing it started is left running."""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()


class XSession(Started):
    """Xvfb, and openbox and a session bus if asked for, in a scratch directory of their own; env
    is what a desktop session gives a program, and nothing of the shell that runs the tests. Use as
    a context manager."""

    def __init__(
        self, width, height, window_manager=True, session_bus=False, extra_args=(), prefix="citygrid-x-"
    ):
        self.width, self.height = width, height
        self.window_manager, self.session_bus, self.extra_args = window_manager, session_bus, extra_args
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self._processes = []
        self.display = None
        # the X server's process, for the tests in which it dies
        self.server = None
        self.env = None

    def start(self):
        try:
            self.server, self.display = start_xvfb(
                self.width, self.height, self._popen("xvfb"), self.extra_args
            )
        except RuntimeError as error:
            raise RuntimeError(f"{error}: {self.log('xvfb')}") from None
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "DISPLAY": self.display,
        }
        if self.session_bus:
            # without a bus of its own, libdbus would fork dbus-launch from the program
            bus = f"unix:path={os.path.join(runtime, 'bus')}"
            argv = [
                "dbus-daemon",
                "--session",
                "--nofork",
                "--nopidfile",
                f"--address={bus}",
                "--print-address={fd}",
            ]
            _, address = start_reporting(self._popen("dbus"), argv, "the session bus", env=self.env)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if self.window_manager:
            self.spawn(["openbox", "--sm-disable"], "openbox")
            self._wait_window_manager()

    def _wait_window_manager(self):
        """Waits until openbox handles windows. It names itself (_NET_SUPPORTING_WM_CHECK) as soon as
        it holds the screen, well before it handles a window: on a loaded machine a program that
        maps its window in between can stay unmapped for good. Its last step before it starts to
        handle events is to give the keyboard focus to that same window of its own."""
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            check = re.search(
                r"window id # (0x[0-9a-f]+)",
                self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
            )
            focus = self.tool("xdotool", "getwindowfocus", check=False).strip()
            if check and focus.isdigit() and int(focus) == int(check.group(1), 16):
                return
            if time.monotonic() > deadline:
                raise RuntimeError("openbox did not manage the screen: " + self.log("openbox"))
            time.sleep(0.03)

    def _popen(self, name):
        return lambda argv, **kwargs: self.spawn(argv, name, **kwargs)

    def spawn(self, argv, name, env=None, **kwargs):
        """Starts a process in the session (its environment unless env is given), its output to
        NAME.log; close() ends it."""
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        try:
            process = subprocess.Popen(
                argv,
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=subprocess.STDOUT,
                env=env if env is not None else self.env,
                **kwargs,
            )
        finally:
            log.close()
        self._processes.append(process)
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def close(self):
        # newest first: the window manager before the server it runs on
        for process in reversed(self._processes):
            end_process(process)
        self._processes.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def tool(self, *argv, check=True, timeout=START_TIMEOUT):
        """Runs one of the X tools against this display and returns its standard output."""
        done = subprocess.run(
            argv, env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout
        )
        if check and done.returncode != 0:
            raise RuntimeError(
                f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}"
            )
        return done.stdout.decode(errors="replace")
