#!/usr/bin/python3
"""From the click on a city label to the painted box, for the first box of a session and for later
ones, against the plain Qt peer (bench/floor/PlainForm.cpp, whose label shows a plain QMessageBox).

Each round starts each program once, in turn, under Xvfb without a window manager as bench/startup.py
has it (--wm: with openbox, which frames and places each box and adds its own round trips to every
box alike), on a private session bus. Once its window is
painted and the program has been quiet for a while, a city is added through the keyboard and
Add_City, and its label is clicked through the X test extension, as a person would: a press, a
pause, a release. The time runs from the moment the release goes to the X server to the moment the
server reports, through the DAMAGE extension, that the box's window has been drawn over at least
half its area: the box as a person sees it. The box is closed with Enter, the program is left quiet
again, and the next box is timed the same way. Before the city is added, the program's wake-ups
while idle are counted: the context switches of all its threads over a few seconds of doing nothing
(the edit box's blinking caret among them).

The median of each program's first boxes, of its later boxes, and the medians of the pairwise
ratios (citygrid's first over its later box of the same session; citygrid's first over the peer's
first of the same round) are printed as markdown table rows, or JSON with --json.

python3-xlib speaks the X protocol, its DAMAGE and XTEST extensions included; no compiled helper.
"""

import argparse
import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display as xdisplay
from Xlib.ext import damage, xtest

import startup

# Points of both windows' client areas, from Form1's layout, which the peer copies.
ROW_NUM = (128 + 60, 112 + 10)
ADD_CITY = (256 + 37, 432 + 12)
# Cell (1, 1): the grid's client area starts at (98, 210), cells of 64 x 24 and 1-pixel lines.
LABEL = (98 + 65 + 32, 210 + 25 + 12)
# A program counts as quiet once nothing has been drawn on the screen for this long.
QUIET_S = 0.4
# A person's click: the time between press and release.
CLICK_S = 0.05


class Screen:
    """One connection to the X server: the test extension's input, and what DAMAGE reports."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        if not self.d.has_extension("DAMAGE") or not self.d.has_extension("XTEST"):
            raise RuntimeError("the X server lacks DAMAGE or XTEST")
        self.d.damage_query_version()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.damage_event = self.d.extension_event.DamageNotify
        # Everything drawn anywhere on the screen, for the waits until the programs are quiet.
        self.root_damage = self.root.damage_create(damage.DamageReportRawRectangles)
        self.d.sync()

    def events(self, timeout):
        """The events that arrive within timeout seconds, each with the time it was read."""
        deadline = time.monotonic() + timeout
        while True:
            while self.d.pending_events():
                yield self.d.next_event(), time.monotonic()
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return
            select.select([self.d.fileno()], [], [], remaining)

    def wait_quiet(self, quiet=QUIET_S, timeout=30.0):
        """Until nothing has been drawn on the screen for quiet seconds."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() - last < quiet:
            if time.monotonic() > deadline:
                raise RuntimeError(f"the screen did not become quiet within {timeout} s")
            for event, when in self.events(quiet - (time.monotonic() - last)):
                if event.type == self.damage_event:
                    last = when
            self.d.damage_subtract(self.root_damage)

    def window_at(self, title):
        for window in self.root.query_tree().children:
            for candidate in [window] + window.query_tree().children:
                try:
                    if (
                        candidate.get_wm_name() == title
                        and candidate.get_attributes().map_state == X.IsViewable
                    ):
                        return candidate
                except Exception:  # noqa: BLE001 - a window may go away meanwhile
                    continue
        return None

    def to_screen(self, window, point):
        where = self.root.translate_coords(window, point[0], point[1])
        return where.x, where.y

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)

    def click(self, x, y, flush=True):
        self.move(x, y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()
        time.sleep(CLICK_S)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.flush()
        return time.monotonic()

    def key(self, keysym, modifiers=()):
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
        code = self.d.keysym_to_keycode(XK.string_to_keysym(keysym))
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        self.d.sync()

    def time_box(self, point, title, timeout=20.0):
        """Clicks point and returns the milliseconds until the box titled title has been drawn, and
        the box's client window."""
        watched = {}
        released = self.click(*point)
        deadline = released + timeout
        while time.monotonic() < deadline:
            for event, when in self.events(deadline - time.monotonic()):
                if event.type == X.CreateNotify and not event.override:
                    # Watched from its making on: nothing is drawn in it before it is mapped.
                    watched[event.window.id] = (
                        event.window,
                        event.window.damage_create(damage.DamageReportRawRectangles),
                    )
                elif event.type == self.damage_event and event.drawable.id in watched:
                    window = watched[event.drawable.id][0]
                    try:
                        if window.get_wm_name() != title:
                            continue
                    except Exception:  # noqa: BLE001 - gone meanwhile
                        continue
                    drawn = event.area.width * event.area.height
                    whole = event.drawable_geometry.width * event.drawable_geometry.height
                    if drawn * 2 >= whole:
                        for _, watch in watched.values():
                            self.d.damage_destroy(watch)
                        return (when - released) * 1000.0, window
        raise RuntimeError(f"no box titled {title!r} drawn within {timeout} s")

    def close_box(self, box, timeout=20.0):
        self.key("Return")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if box.get_attributes().map_state != X.IsViewable:
                    return
            except Exception:  # noqa: BLE001 - destroyed
                return
            time.sleep(0.005)
        raise RuntimeError("the box did not close")


def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


class Program:
    def __init__(self, label, command, title, box_title):
        self.label, self.command, self.title, self.box_title = label, command, title, box_title
        self.first_ms, self.later_ms, self.wakeups = [], [], []


def run_session(screen, program, env, boxes, idle_s):
    process = subprocess.Popen(program.command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 30
        window = None
        while window is None:
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(
                    f"{program.label} showed no window: {process.stderr.read().decode()[-2000:]}"
                )
            window = screen.window_at(program.title)
            time.sleep(0.01)
        screen.wait_quiet()
        # Idle as started: whatever the program does once after its first frame is over by now.
        before = context_switches(process.pid)
        time.sleep(idle_s)
        program.wakeups.append((context_switches(process.pid) - before) / idle_s)
        # Row 1, and a city name: the edit boxes' texts replaced as a person replaces them.
        screen.click(*screen.to_screen(window, ROW_NUM))
        screen.key("a", ["Control_L"])
        screen.key("1")
        screen.click(*screen.to_screen(window, ADD_CITY))
        screen.wait_quiet()
        label = screen.to_screen(window, LABEL)
        times = []
        for _ in range(boxes):
            ms, box = screen.time_box(label, program.box_title)
            times.append(ms)
            screen.wait_quiet()
            screen.close_box(box)
            screen.wait_quiet()
        program.first_ms.append(times[0])
        program.later_ms.append(statistics.median(times[1:]))
    finally:
        startup.xsession.end_process(process)
        process.stderr.close()
    deadline = time.monotonic() + 10
    while screen.window_at(program.title) is not None and time.monotonic() < deadline:
        time.sleep(0.01)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "bench"))
    parser.add_argument("--runs", type=int, default=11, help="sessions of each program (>= 5)")
    parser.add_argument("--boxes", type=int, default=4, help="boxes per session, the first included (>= 2)")
    parser.add_argument("--idle", type=float, default=5.0, help="seconds of idleness counted for wake-ups")
    parser.add_argument("--citygrid", help="the citygrid executable, if not the build's")
    parser.add_argument("--wm", action="store_true", help="run openbox as window manager")
    parser.add_argument("--json", action="store_true")
    args = parser.parse_args()
    if args.runs < 5 or args.boxes < 2:
        parser.error("--runs must be at least 5 and --boxes at least 2")
    for tool in ("Xvfb", "dbus-daemon") + (("openbox",) if args.wm else ()):
        if not shutil.which(tool):
            sys.exit(f"boxes.py: {tool} is missing; run scripts/bootstrap")
    build = os.path.abspath(args.build)
    citygrid = os.path.abspath(args.citygrid) if args.citygrid else os.path.join(build, "app", "citygrid")
    name = os.path.basename(citygrid).split(".")[0]
    programs = [
        # The title of citygrid's boxes: the executable's name cut at its first ".", all but the first
        # character in lower case.
        Program("citygrid", [citygrid], "Form1", name[:1] + name[1:].lower()),
        Program("plain_form", [os.path.join(build, "bench", "plain_form")], "PlainForm", "plain_form"),
    ]
    session = startup.start_x(args)
    runtime = tempfile.mkdtemp(prefix="citygrid-boxes-")
    os.chmod(runtime, 0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    env.update(DISPLAY=session.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    bus = None
    try:
        env["DBUS_SESSION_BUS_ADDRESS"], bus = startup.start_bus(runtime)
        screen = Screen(session.display)
        for i in range(args.runs):
            for program in programs[i % 2 :] + programs[: i % 2]:
                run_session(screen, program, env, args.boxes, args.idle)
    finally:
        if bus is not None:
            bus.terminate()
            bus.wait()
        session.close()
        shutil.rmtree(runtime, ignore_errors=True)

    city, peer = programs
    result = {
        "runs": args.runs,
        "boxes": args.boxes,
        "idle_s": args.idle,
        "window_manager": "openbox" if args.wm else None,
    }
    for program in programs:
        result[program.label] = {
            "first_ms": statistics.median(program.first_ms),
            "later_ms": statistics.median(program.later_ms),
            "wakeups_per_s": statistics.median(program.wakeups),
            "first_all_ms": program.first_ms,
            "later_all_ms": program.later_ms,
        }
    result["first_over_later"] = statistics.median(f / lt for f, lt in zip(city.first_ms, city.later_ms))
    result["first_over_peer_first"] = statistics.median(f / p for f, p in zip(city.first_ms, peer.first_ms))
    if args.json:
        print(json.dumps(result, indent=2))
        return
    c, p = result["citygrid"], result["plain_form"]
    print(
        f"| Click on a city label to the painted box, the session's first box "
        f"(median of {args.runs}, XDamage) "
        f"| {c['first_ms']:.1f} ms | {p['first_ms']:.1f} ms | {result['first_over_peer_first']:.2f}x "
        f"| <= 0.8x | {startup.met(result['first_over_peer_first'] <= 0.8)} |"
    )
    print(
        f"| … a later box (median of boxes 2 to {args.boxes}) "
        f"| {c['later_ms']:.1f} ms | {p['later_ms']:.1f} ms "
        f"| first {result['first_over_later']:.2f}x a later one | <= 1.3x "
        f"| {startup.met(result['first_over_later'] <= 1.3)} |"
    )
    print(
        f"| Wake-ups while idle after start-up (context switches per second, median) "
        f"| {c['wakeups_per_s']:.1f} | {p['wakeups_per_s']:.1f} | | | |"
    )


if __name__ == "__main__":
    main()
