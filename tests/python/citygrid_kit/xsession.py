"""A virtual X session for what runs the real program in a real X server: Xvfb on a display it picks
itself (-displayfd), so that sessions run side by side, or Xorg with its dummy video driver where the
screen is shown on several monitors, an output each; if asked, a window manager drawing the frames
(openbox unless another of the table is named) and a session bus of its own. The end-to-end tests,
the accessibility check, the memcheck session and the start-up benchmark all start their X server
here; the accessibility check and the Wayland test ask the session bus for its names here. Every
process started here is ended by its own process id."""

import collections
import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from . import xproto
from .waiting import wait_until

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


# One monitor of a screen that Xorg shows on several outputs: the tests' name for it and its place
# and size on the screen.
Monitor = collections.namedtuple("Monitor", "name x y width height")

# Two monitors of 1920 x 1080 side by side on a 3840 x 1080 screen, LEFT the primary one.
TWO_MONITORS = (Monitor("LEFT", 0, 0, 1920, 1080), Monitor("RIGHT", 1920, 0, 1920, 1080))

# The server itself, not Debian's wrapper for it, which may insist on a console user.
XORG = "/usr/lib/xorg/Xorg"

# The dummy driver's outputs, DUMMY0 to DUMMY15: the first is connected from the start, each other
# once it is given a mode.
DUMMY_OUTPUTS = 16

XORG_CONFIG = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
  Option "AllowMouseOpenFail" "true"
  Option "BlankTime" "0"
  Option "StandbyTime" "0"
  Option "SuspendTime" "0"
  Option "OffTime" "0"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam {video_ram}
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Option "ReducedBlanking" "true"
{modelines}
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes {modes}
    Virtual {width} {height}
  EndSubSection
EndSection
"""


def mode_name(width, height):
    return f"{width}x{height}"


def modeline(width, height):
    """A mode of width x height at 30 frames a second, as a Modeline of Xorg's configuration."""
    htotal, vtotal = width + 160, height + 40
    # the pixel clock in MHz, then the horizontal and the vertical timings
    timings = [f"{htotal * vtotal * 30 / 1e6:.2f}", width, width + 48, width + 80, htotal]
    timings += [height, height + 3, height + 8, vtotal]
    return f'  Modeline "{mode_name(width, height)}" ' + " ".join(map(str, timings))


def xorg_config(width, height, monitors=()):
    """A configuration for Xorg's dummy driver whose first output, DUMMY0, starts showing the whole
    screen of width x height, with a mode of that size and one of each monitor's size, and room for
    the screen in video memory."""
    sizes = list(dict.fromkeys([(width, height)] + [(m.width, m.height) for m in monitors]))
    return XORG_CONFIG.format(
        width=width,
        height=height,
        modelines="\n".join(modeline(*size) for size in sizes),
        modes=" ".join(f'"{mode_name(*size)}"' for size in sizes),
        # kibibytes, 4 bytes a pixel, and a little more
        video_ram=width * height * 4 // 1024 + 4096,
    )


def start_xorg(width, height, folder, popen=subprocess.Popen, monitors=(), **kwargs):
    """Xorg with the dummy video driver on a free display, one screen of width x height at 24 bits
    with a mode for each of monitors, its configuration and log in folder; returns the process and
    the display's name. Like Xvfb it reports the display once it accepts connections."""
    config = os.path.join(folder, "xorg.conf")
    with open(config, "w") as f:
        f.write(xorg_config(width, height, monitors))
    argv = [
        XORG,
        "-displayfd",
        "{fd}",
        "-config",
        config,
        "-logfile",
        os.path.join(folder, "xorg-server.log"),
        "-nolisten",
        "tcp",
        "-noreset",
        "-novtswitch",
        "-sharevts",
        "-keeptty",
    ]
    process, number = start_reporting(popen, argv, "Xorg", **kwargs)
    return process, ":" + number


def output_name(index):
    return f"DUMMY{index}"


def layout_argvs(monitors, width, height):
    """The xrandr commands that show each monitor on an output of its own, as a machine with that
    many monitors plugged in has them: DUMMY0 the first, the primary one, DUMMY1 the second and so
    on, each with the mode of its size at its place, on a screen that keeps width x height. Window
    managers see the monitors whichever way they ask: the outputs' CRTCs, RandR's monitors (one for
    each output), or Xinerama's heads."""
    if len(monitors) > DUMMY_OUTPUTS:
        raise ValueError(f"the dummy driver has {DUMMY_OUTPUTS} outputs, not {len(monitors)}")
    # an output that has not been connected yet lists no mode until it is given one
    argvs = [
        ["xrandr", "--addmode", output_name(i), mode_name(m.width, m.height)]
        for i, m in enumerate(monitors)
        if i > 0
    ]
    layout = ["xrandr", "--fb", f"{width}x{height}"]
    for i, m in enumerate(monitors):
        layout += ["--output", output_name(i), "--mode", mode_name(m.width, m.height)]
        layout += ["--pos", f"{m.x}x{m.y}"] + (["--primary"] if i == 0 else [])
    return argvs + [layout]


def shown_monitors(listing):
    """The monitors' places and sizes, (x, y, width, height) in order, from `xrandr --listmonitors`:
    lines such as " 0: +*DUMMY0 1920/508x1080/286+0+0  DUMMY0"."""
    found = re.findall(r"^\s*\d+: \S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", listing, re.MULTILINE)
    return [(int(x), int(y), int(w), int(h)) for w, h, x, y in found]


class WindowManager:
    """A window manager of the table: how it is started, whether it composites, and whether it
    tells a window its frame's extents (_NET_FRAME_EXTENTS). files, by their paths in the session's
    scratch directory (home/ is the session's HOME), are written before it starts; "{tmp}" in argv
    and in the files stands for that directory."""

    def __init__(self, argv, compositing=False, frame_extents=True, files=None):
        self.argv, self.compositing, self.frame_extents = argv, compositing, frame_extents
        self.files = dict(files or {})


# openbox's own settings with one rule of a user's: every window of the program opens maximised.
OPENBOX_MAXIMISING = """\
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="citygrid" type="normal">
      <maximized>yes</maximized>
    </application>
  </applications>
</openbox_config>
"""

I3_CONFIG = """\
# i3 config file (v4)
font pango:DejaVu Sans 8
"""

# The window managers from Debian that run without a desktop around them, as their users start
# them; openbox is the one the real-window tests run under unless they name another.
WINDOW_MANAGERS = {
    "openbox": WindowManager(["openbox", "--sm-disable"]),
    "openbox-maximising": WindowManager(
        ["openbox", "--sm-disable", "--config-file", "{tmp}/rc.xml"], files={"rc.xml": OPENBOX_MAXIMISING}
    ),
    "xfwm4": WindowManager(["xfwm4", "--compositor=off"]),
    "xfwm4-compositor": WindowManager(["xfwm4", "--compositor=on"], compositing=True),
    # fluxbox without the style's wallpaper: its setter pops up a message where the wallpaper tool is
    # missing, which takes the focus from the first window
    "fluxbox": WindowManager(["fluxbox"], files={"home/.fluxbox/overlay": "background: none\n"}),
    "icewm": WindowManager(["icewm"]),
    # a tiling manager: it frames windows without frame extents
    "i3": WindowManager(["i3", "-c", "{tmp}/i3.config"], frame_extents=False, files={"i3.config": I3_CONFIG}),
    # without its compositor, which on a loaded machine now and then shows a window it has just
    # mapped black but for what the window draws later
    "metacity": WindowManager(["metacity", "--sm-disable", "--no-composite"]),
}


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
    """Xvfb, and a window manager and a session bus if asked for, in a scratch directory of their
    own; env is what a desktop session gives a program, and nothing of the shell that runs the
    tests. window_manager is True for openbox, a name of WINDOW_MANAGERS, or None or False for
    none. With monitors, a list of Monitor, the server is Xorg's dummy driver instead of Xvfb, its
    screen of width x height shown on those monitors, an output each, the first the primary one;
    extra_args go to Xvfb only. Use as a context manager."""

    def __init__(
        self,
        width,
        height,
        window_manager=True,
        session_bus=False,
        extra_args=(),
        prefix="citygrid-x-",
        monitors=None,
    ):
        self.width, self.height = width, height
        if window_manager is True:
            window_manager = "openbox"
        # the name of the window manager, or None
        self.window_manager = window_manager or None
        self.manager = WINDOW_MANAGERS[window_manager] if window_manager else None
        self.monitors = tuple(monitors) if monitors else None
        for m in self.monitors or ():
            if m.x < 0 or m.y < 0 or m.x + m.width > width or m.y + m.height > height:
                raise ValueError(f"the monitor {m} does not fit a screen of {width} x {height}")
        self.session_bus, self.extra_args = session_bus, extra_args
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self._processes = []
        self.display = None
        # the X server's process, for the tests in which it dies
        self.server = None
        self.env = None

    def start(self):
        server = "xorg" if self.monitors else "xvfb"
        try:
            if self.monitors:
                self.server, self.display = start_xorg(
                    self.width, self.height, self.tmp, self._popen(server), self.monitors
                )
            else:
                self.server, self.display = start_xvfb(
                    self.width, self.height, self._popen(server), self.extra_args
                )
        except RuntimeError as error:
            raise RuntimeError(f"{error}: {self.log(server)}") from None
        with xproto.Connection(self.display) as connection:
            # Xorg falls back to a mode of its own where it refuses the one it is given
            if connection.screen_size != (self.width, self.height):
                raise RuntimeError(
                    f"{server} made a screen of {connection.screen_size}, not {self.width} x {self.height}: "
                    + self.log(server)
                )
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
        if self.monitors:
            self._show_monitors()
        if self.manager:
            for name, text in self.manager.files.items():
                path = os.path.join(self.tmp, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text.replace("{tmp}", self.tmp))
            argv = [a.replace("{tmp}", self.tmp) for a in self.manager.argv]
            self.spawn(argv, self.window_manager)
            if self.window_manager == "openbox":
                self._wait_openbox()
            else:
                self._wait_window_manager()

    def _show_monitors(self):
        """Shows each monitor on an output of its own; a server that shows another layout fails the
        session instead of running on it."""
        for argv in layout_argvs(self.monitors, self.width, self.height):
            self.tool(*argv)
        shown = shown_monitors(self.tool("xrandr", "--listmonitors"))
        wanted = [(m.x, m.y, m.width, m.height) for m in self.monitors]
        if shown != wanted:
            raise RuntimeError(f"Xorg shows the monitors {shown}, not {wanted}: " + self.log("xorg"))

    def _wait_window_manager(self):
        """Waits until the window manager handles windows, by giving it a window of its own to take
        over; and, for one that composites, until it holds the screen's compositing selection."""
        deadline = time.monotonic() + START_TIMEOUT
        with xproto.Connection(self.display) as connection:
            if self.manager.compositing:
                wait_until(
                    lambda: connection.selection_owner("_NET_WM_CM_S0"),
                    lambda: f"{self.window_manager} to composite: {self.log(self.window_manager)}",
                    START_TIMEOUT,
                )
            if not connection.wait_managed(max(0.0, deadline - time.monotonic())):
                raise RuntimeError(
                    f"{self.window_manager} did not manage the screen: {self.log(self.window_manager)}"
                )

    def _wait_openbox(self):
        """Waits until openbox handles windows. It names itself (_NET_SUPPORTING_WM_CHECK) as soon as
        it holds the screen, well before it handles a window: on a loaded machine a program that
        maps its window in between can stay unmapped for good. Its last step before it starts to
        handle events is to give the keyboard focus to that same window of its own."""

        def handles_windows():
            check = re.search(
                r"window id # (0x[0-9a-f]+)",
                self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
            )
            focus = self.tool("xdotool", "getwindowfocus", check=False).strip()
            return check and focus.isdigit() and int(focus) == int(check.group(1), 16)

        wait_until(
            handles_windows, lambda: "openbox to manage the screen: " + self.log("openbox"), START_TIMEOUT
        )

    def monitors_shown(self):
        """The monitors the screen is split into; a screen not split is one monitor."""
        return self.monitors or (Monitor("screen", 0, 0, self.width, self.height),)

    def monitor_at(self, x, y):
        """The monitor that holds the point (x, y) of the screen; None off every monitor."""
        return next(
            (m for m in self.monitors_shown() if m.x <= x < m.x + m.width and m.y <= y < m.y + m.height), None
        )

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


# A session bus with no services to activate, so that nothing starts on a program's behalf while it
# is timed.
BARE_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


@contextlib.contextmanager
def timing_session(window_manager=None, session_bus=True, prefix="citygrid-timing-"):
    """What the benchmarks time programs in: Xvfb with a screen of 1920 x 1080 whose root is black
    (-br), so that a window not yet painted shows black; a window manager as XSession takes it; and,
    unless session_bus is false, a session bus of its own (BARE_BUS_CONFIG), as on a desktop:
    without one, every Qt start runs `dbus-launch --autolaunch` to look for one. Yields the session
    and the environment for the programs: the caller's own, without its QT_ variables and its
    session bus, on the xcb platform, with the session's runtime folder. Everything ends on leaving."""
    with XSession(1920, 1080, window_manager=window_manager, extra_args=["-br"], prefix=prefix) as session:
        runtime = session.env["XDG_RUNTIME_DIR"]
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(DISPLAY=session.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
        # Only the bus started here, or none at all: never one the caller happens to have.
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if session_bus:
            config = os.path.join(session.tmp, "session-bus.conf")
            with open(config, "w") as f:
                f.write(BARE_BUS_CONFIG.format(folder=runtime))
            argv = ["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address={fd}"]
            _, env["DBUS_SESSION_BUS_ADDRESS"] = start_reporting(
                session._popen("dbus"), argv, "the session bus"
            )
        yield session, env
