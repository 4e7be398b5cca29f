"""A real X session for the program: Xvfb on a free display, openbox drawing frames, the program
started as a user starts it, driven through xdotool, looked at through xwininfo, xprop and
ImageMagick's import. Every process started here is ended by its own process id."""

import os
import re
import struct
import subprocess
import time

from . import xproto
from .xproto import (
    CLIENT_MESSAGE,
    CONFIGURE_NOTIFY,
    MAP_NOTIFY,
    PROPERTY_CHANGE,
    PROPERTY_NOTIFY,
    REPARENT_NOTIFY,
    STRUCTURE_NOTIFY,
    UNMAP_NOTIFY,
)
from .waiting import TIMEOUT, WaitTimeout, wait_until
from .xsession import Started, XSession, end_process

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024


class Image:
    """A screenshot of the whole screen, as 8-bit RGB."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self._rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match or match.group(3) != b"255":
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(match.group(1)), int(match.group(2))
        rgb = data[match.end() : match.end() + 3 * width * height]
        if len(rgb) != 3 * width * height:
            raise ValueError("truncated PPM")
        return Image(width, height, rgb)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self._rgb[i : i + 3])

    def region(self, x, y, w, h):
        """The pixels of a rectangle, row by row, for comparing two screenshots."""
        return b"".join(
            self._rgb[3 * (row * self.width + x) : 3 * (row * self.width + x + w)] for row in range(y, y + h)
        )

    def pixels(self, x, y, w, h):
        for row in range(y, y + h):
            for col in range(x, x + w):
                yield col, row, self.pixel(col, row)


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h

    def __repr__(self):
        return f"Rect({self.x}, {self.y}, {self.w}, {self.h})"

    def __eq__(self, other):
        return isinstance(other, Rect) and (self.x, self.y, self.w, self.h) == (
            other.x,
            other.y,
            other.w,
            other.h,
        )

    @property
    def right(self):
        return self.x + self.w

    @property
    def bottom(self):
        return self.y + self.h

    def center(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def inset(self, d):
        return Rect(self.x + d, self.y + d, self.w - 2 * d, self.h - 2 * d)


class View:
    """A screenshot seen through a window's client coordinates."""

    def __init__(self, image, origin_x, origin_y):
        self.image, self.ox, self.oy = image, origin_x, origin_y

    def pixel(self, x, y):
        return self.image.pixel(self.ox + x, self.oy + y)

    def region(self, rect):
        return self.image.region(self.ox + rect.x, self.oy + rect.y, rect.w, rect.h)

    def pixels(self, rect):
        for x, y, rgb in self.image.pixels(self.ox + rect.x, self.oy + rect.y, rect.w, rect.h):
            yield x - self.ox, y - self.oy, rgb

    def count(self, rect, predicate):
        return sum(1 for _, _, rgb in self.pixels(rect) if predicate(rgb))

    def colours(self, rect):
        return {rgb for _, _, rgb in self.pixels(rect)}

    def ink(self, rect):
        """The bounding box of the dark pixels in a rectangle, as a Rect, or None without any."""
        dark = [(x, y) for x, y, rgb in self.pixels(rect) if is_dark(rgb)]
        if not dark:
            return None
        xs, ys = [p[0] for p in dark], [p[1] for p in dark]
        return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def has_socket(pid):
    """Whether the process holds a socket: its connection to the X server, the first it opens."""
    try:
        return any(
            os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:") for fd in os.listdir(f"/proc/{pid}/fd")
        )
    except OSError:
        return False


def is_dark(rgb):
    """A text pixel: black text, also where anti-aliasing greys it."""
    return sum(rgb) < 3 * 110


def is_red(rgb):
    r, g, b = rgb
    return r > 150 and g < 90 and b < 90


class Session(XSession):
    """The real-window tests' X session: Xvfb with openbox drawing the frames, and a session bus if
    asked for; or another window manager of the table, or Xorg's screen split into monitors (see
    XSession). Use as a context manager."""

    def __init__(
        self, screen=(SCREEN_WIDTH, SCREEN_HEIGHT), session_bus=False, window_manager="openbox", monitors=None
    ):
        super().__init__(
            *screen,
            window_manager=window_manager,
            session_bus=session_bus,
            prefix="citygrid-e2e-",
            monitors=monitors,
        )
        self.screen_width, self.screen_height = screen

    def xdotool(self, *args, check=True):
        return self.tool("xdotool", *args, check=check)

    def screenshot(self):
        done = subprocess.run(
            ["import", "-window", "root", "-depth", "8", "ppm:-"],
            env=self.env,
            capture_output=True,
            timeout=TIMEOUT,
            check=True,
        )
        return Image.from_ppm(done.stdout)

    def save_screenshot(self, path, x, y, w, h):
        self.tool("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)

    def windows(self, pid, name):
        """Visible windows of a process whose title is exactly name."""
        # --all: by default xdotool takes a window that matches any one of the conditions
        out = self.xdotool(
            "search",
            "--all",
            "--onlyvisible",
            "--pid",
            str(pid),
            "--name",
            "^" + re.escape(name) + "$",
            check=False,
        )
        return [int(w) for w in out.split()]

    def wait_window(self, pid, name, timeout=TIMEOUT):
        return wait_until(lambda: self.windows(pid, name), f"a window '{name}' of process {pid}", timeout)[0]

    def describe_windows(self, pid):
        """What the X server knows of a process's windows, for a failure's message: for each its
        name, whether it is mapped, and whether a window manager has taken it (WM_STATE)."""
        found = self.xdotool("search", "--pid", str(pid), check=False).split()
        described = []
        for window in found:
            info = self.tool("xwininfo", "-id", window, check=False)
            state = re.search(r"Map State: (\w+)", info)
            name = self.prop(int(window), "WM_NAME")
            managed = "window state:" in self.tool("xprop", "-id", window, "WM_STATE", check=False)
            described.append(
                f"{int(window):#x} {name} {state.group(1) if state else '?'}"
                + (" managed" if managed else "")
            )
        manager = self.log(self.window_manager).strip() or "silent"
        return f"its windows: {', '.join(described) or 'none'}; {self.window_manager}: {manager}"

    def active_window(self):
        out = self.tool("xprop", "-root", "_NET_ACTIVE_WINDOW")
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match else None

    def focus_window(self):
        """The window with the keyboard focus; None while the focus is on no window of its own (X
        reports PointerRoot, which xdotool refuses, for a moment when a focused window goes away)."""
        out = self.xdotool("getwindowfocus", check=False).strip()
        return int(out) if out.isdigit() else None

    def prop(self, window, name):
        """The text after "=" of one property, as xprop prints it; None when the window lacks it."""
        out = self.tool("xprop", "-id", str(window), name)
        head, sep, value = out.partition("=")
        return value.strip() if sep and not head.endswith("not found.") else None

    def strings(self, window, name):
        value = self.prop(window, name)
        return re.findall(r'"((?:[^"\\]|\\.)*)"', value) if value else []

    def geometry(self, window):
        """The client window's absolute position and size, as xwininfo reports it."""
        out = self.tool("xwininfo", "-id", str(window))

        def field(label):
            return int(re.search(rf"{label}:\s+(-?\d+)", out).group(1))

        return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")

    def top_level(self, window):
        """The window's ancestor that is a child of the root: the window manager's frame."""
        while True:
            out = self.tool("xwininfo", "-tree", "-id", str(window))
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
            if parent == root:
                return window
            window = parent

    def outer_geometry(self, window):
        """Place and size of a window with its X border, which xwininfo leaves out."""
        out = self.tool("xwininfo", "-id", str(window))
        border = int(re.search(r"Border width:\s+(\d+)", out).group(1))
        x, y, w, h = self.geometry(window)
        return x - border, y - border, w + 2 * border, h + 2 * border

    def is_viewable(self, window):
        out = self.tool("xwininfo", "-id", str(window), check=False)
        return "Map State: IsViewable" in out

    def frame_extents(self, window):
        value = self.prop(window, "_NET_FRAME_EXTENTS")
        if not value:
            return None
        left, right, top, bottom = (int(v) for v in value.split(","))
        return left, right, top, bottom

    def request_close(self, window):
        with xproto.Connection(self.display) as connection:
            connection.request_close(window)

    def request_minimise(self, window):
        """Asks the window manager to minimise the window, as a taskbar does."""
        with xproto.Connection(self.display) as connection:
            connection.request_minimise(window)

    def wait_window_manager(self):
        """Returns once the window manager has taken in every request sent to it so far, whatever it
        made of them: it takes what reaches it in the order sent, so a window mapped now is
        managed only after them. The window it is given takes the focus for a moment."""
        with xproto.Connection(self.display) as connection:
            if not connection.wait_managed(TIMEOUT):
                raise WaitTimeout(f"timed out after {TIMEOUT:.0f} s waiting for the window manager")

    def set_transient_for(self, window, owner):
        with xproto.Connection(self.display) as connection:
            connection.set_transient_for(window, owner)

    def wait_placed(self, window, timeout=TIMEOUT):
        """Waits until the window manager has framed and shown the window and the program has
        answered that, as far as it moves or resizes the window in answer to being framed: from then
        on its place and size can be measured."""
        with PlacementWatch(self.display) as connection:
            if connection.wait_placed(window, timeout, self.manager.frame_extents) is None:
                raise WaitTimeout(
                    f"timed out after {timeout:.0f} s waiting for window {window:#x} to be placed"
                )


class PlacementWatch(xproto.Connection):
    """A connection that tells when a window is placed by what the window manager and the program
    answer, never by how long nothing has happened."""

    def _on_root(self, window):
        """The window's place on the root and its size, its X border left out."""
        reply = self._reply(self._request(14, 0, struct.pack("<I", window)))  # GetGeometry
        return (*self.translate(window, 0, 0), *struct.unpack_from("<HH", reply, 16))

    def _wish(self, window):
        """The place and size that the program last asked for, as it tells the window manager beside
        every such request (WM_NORMAL_HINTS): x, y, width, height and whether x and y are the window's
        own place (static gravity) rather than its frame's; None where it named no place or size."""
        hints = self.cardinals(window, "WM_NORMAL_HINTS")
        position, size, gravity_given, static_gravity = 1 | 4, 2 | 8, 1 << 9, 10
        if not hints or len(hints) < 18 or not hints[0] & position or not hints[0] & size:
            return None
        x, y = (v - (1 << 32) if v >= 1 << 31 else v for v in hints[1:3])
        return x, y, hints[3], hints[4], bool(hints[0] & gravity_given) and hints[17] == static_gravity

    def _ping(self, window, stamp):
        """Asks the program that owns the window for a sign of life (_NET_WM_PING): it answers on the
        root once it has handled every event that reached it before."""
        ping = (self.atom("_NET_WM_PING"), stamp, window, 0, 0)
        self.send_client_message(window, "WM_PROTOCOLS", ping, to_root=False)

    def wait_placed(self, window, timeout, with_extents=True):
        """Waits until the window manager has framed the window and shown it (it is reparented and
        viewable and, unless with_extents is false for a manager that never sets them, its
        _NET_FRAME_EXTENTS are set), and the program has answered what it heard of that: two pings in
        a row answered with no move, resize, mapping, reparenting or new frame extents of the window
        or its frame between; where the program asked for a new place or size meanwhile, the window
        manager answers that request first. Returns the frame, or None when that does not happen
        within timeout seconds."""
        deadline = time.monotonic() + timeout
        extents, hints = self.atom("_NET_FRAME_EXTENTS"), self.atom("WM_NORMAL_HINTS")
        pong = (self.root, self.atom("WM_PROTOCOLS"), self.atom("_NET_WM_PING"))
        # the program answers a ping on the root
        self.select_input(self.root, STRUCTURE_NOTIFY)
        watched, stamp = set(), 0

        def heard():
            """What the next event tells: "changed" where the window or its frame is placed anew,
            "asked" for the program's new wish, "answered" for the answer to the last ping; None past
            the deadline."""
            while (event := self.next_event(deadline - time.monotonic())) or time.monotonic() <= deadline:
                code = event[0] & 0x7F if event else None
                if code in (MAP_NOTIFY, UNMAP_NOTIFY, REPARENT_NOTIFY, CONFIGURE_NOTIFY):
                    return "changed"
                if code == PROPERTY_NOTIFY:
                    changed_window, atom = struct.unpack_from("<II", event, 4)
                    if atom == extents:
                        return "changed"
                    if atom == hints and changed_window == window:
                        return "asked"
                if code == CLIENT_MESSAGE and struct.unpack_from("<IIIII", event, 4) == (
                    *pong,
                    stamp,
                    window,
                ):
                    return "answered"
            return None

        while True:
            frame = self.top_level(window)
            for w in {window, frame} - watched:
                self.select_input(w, STRUCTURE_NOTIFY | PROPERTY_CHANGE)
                watched.add(w)
            # what happened before the events were selected is read from the server's state
            self.sync()
            framed = (
                frame != window
                and self.viewable(window)
                and (not with_extents or self.cardinals(window, "_NET_FRAME_EXTENTS") is not None)
            )
            if not framed:
                if heard() is None:
                    return None
                continue
            news = set()
            for _ in range(2):
                stamp += 1
                self._ping(window, stamp)
                while (what := heard()) != "answered":
                    if what is None:
                        return None
                    news.add(what)
            wish = self._wish(window) if news == {"asked"} else None
            if wish is not None:
                x, y, width, height, own_place = wish
                place = self._on_root(window if own_place else frame)[:2]
                if (x, y, width, height) != (*place, *self._on_root(window)[2:]):
                    # the window manager answers every such request with a ConfigureNotify, a made-up
                    # one where it leaves the window as it is
                    while (what := heard()) != "changed":
                        if what is None:
                            return None
                    news.add(what)
            if "changed" not in news:
                return frame


class Program(Started):
    """The program, started in a session as a user starts it: no arguments, the session's
    environment. Use as a context manager: leaving it ends the process if it still runs."""

    def __init__(self, session, executable, args=(), env=None):
        self.session = session
        self.executable = executable
        self.args = list(args)
        # more environment for this start, over the session's
        self.extra_env = dict(env or {})
        self.process = None
        self.window = None
        self._stderr_path = os.path.join(session.tmp, f"program-{len(os.listdir(session.tmp))}.stderr")

    def start(self):
        with open(self._stderr_path, "wb") as err:
            self.process = subprocess.Popen(
                [self.executable, *self.args],
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=err,
                env={**self.session.env, **self.extra_env},
            )
        try:
            self.window = self.session.wait_window(self.process.pid, "Form1")
        except WaitTimeout as error:
            raise WaitTimeout(f"{error}; {self.session.describe_windows(self.process.pid)}") from None
        # every click and every look at the window is in its client coordinates
        self.session.wait_placed(self.window)
        return self

    def close(self):
        if self.process:
            end_process(self.process)

    def stderr(self):
        with open(self._stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_exit(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"the program did not end within {timeout:.0f} s") from None

    # Where the window is.

    def client_origin(self):
        x, y, _, _ = self.session.geometry(self.window)
        return x, y

    def outer_geometry(self):
        """The outer frame's place and size: the client window grown by the frame's extents."""
        x, y, w, h = self.session.geometry(self.window)
        left, right, top, bottom = self.session.frame_extents(self.window) or (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom

    def wait_ready(self):
        """Shown, active and painted: the state in which a person starts to type."""
        wait_until(
            lambda: self.session.active_window() == self.window
            and self.session.focus_window() == self.window,
            "the window to be active with the keyboard focus",
        )
        return self

    # Input, as a person gives it: through the X server to whatever lies under the pointer or has
    # the focus.

    # No --sync on mousemove: it waits for a motion that never comes when the pointer is already
    # there. The server takes the motion and the click in the order they are sent anyway.

    def click(self, x, y):
        """A left click at a point of the form's client area."""
        self.session.xdotool("mousemove", "--window", str(self.window), str(x), str(y), "click", "1")

    def click_screen(self, x, y):
        self.session.xdotool("mousemove", str(x), str(y), "click", "1")

    def key(self, *keys):
        self.session.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.session.xdotool("type", "--delay", "5", "--", text)

    # What the screen shows.

    def view(self):
        """A screenshot, looked at in the form's client coordinates."""
        return View(self.session.screenshot(), *self.client_origin())


def offer_clipboard(session, text):
    """Puts text on the X clipboard as a program a person copied it from does: xclip owns the
    clipboard and gives the text out as UTF-8 until another client takes the clipboard over, when it
    ends. Returns once the clipboard offers the text; the xclip process, which the session ends with
    the rest if it still runs."""
    path = os.path.join(session.tmp, f"clipboard-{len(os.listdir(session.tmp))}.txt")
    with open(path, "wb") as f:
        f.write(text.encode())
    # -quiet keeps xclip in the foreground, where its process id stays its own
    owner = session.spawn(
        ["xclip", "-quiet", "-selection", "clipboard", "-target", "UTF8_STRING", path], "xclip"
    )
    wait_until(
        lambda: "UTF8_STRING" in clipboard_text(session, "TARGETS") or owner.poll() is not None,
        "xclip to own the clipboard",
    )
    if owner.poll() is not None:
        raise RuntimeError(f"xclip ended with code {owner.returncode}: {session.log('xclip')}")
    return owner


def clipboard_text(session, target="UTF8_STRING"):
    """What the clipboard's owner gives for target, as text; empty when there is no owner or it has
    nothing of that kind."""
    return session.tool("xclip", "-out", "-selection", "clipboard", "-target", target, check=False)
