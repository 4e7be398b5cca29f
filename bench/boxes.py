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

citygrid_kit.xproto speaks the X protocol, its DAMAGE and XTEST extensions included; no compiled
helper.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

import startup
from citygrid_kit import xproto, xsession

# Points of both windows' client areas, from Form1's layout, which the peer copies.
ROW_NUM = (128 + 60, 112 + 10)
ADD_CITY = (256 + 37, 432 + 12)
# Cell (1, 1): the grid's client area starts at (98, 210), cells of 64 x 24 and 1-pixel lines.
LABEL = (98 + 65 + 32, 210 + 25 + 12)
# A program counts as quiet once nothing has been drawn on the screen for this long.
QUIET_S = 0.4
# A person's click: the time between press and release.
CLICK_S = 0.05


# The keys typed, by their keysyms: Latin-1 characters are their own code points.
CONTROL_L, RETURN = 0xFFE3, 0xFF0D


class Screen:
    """One connection to the X server: the test extension's input, and what DAMAGE reports. A window
    may go away before a request about it arrives: the connection drops the errors of requests
    without a reply."""

    def __init__(self, connection):
        self.x = connection
        self.root = self.x.root
        self.x.watch_children(self.root)
        # Everything drawn anywhere on the screen, for the waits until the programs are quiet.
        self.root_damage = self.x.damage_create(self.root)
        self.x.sync()

    def events(self, timeout):
        """The events that arrive within timeout seconds, each with the time it was read."""
        deadline = time.monotonic() + timeout
        while True:
            event = self.x.next_event(deadline - time.monotonic())
            if event is None:
                return
            yield event, time.monotonic()

    def wait_quiet(self, quiet=QUIET_S, timeout=30.0):
        """Until nothing has been drawn on the screen for quiet seconds."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() - last < quiet:
            if time.monotonic() > deadline:
                raise RuntimeError(f"the screen did not become quiet within {timeout} s")
            for event, when in self.events(quiet - (time.monotonic() - last)):
                if self.x.damaged(event):
                    last = when
            self.x.damage_subtract(self.root_damage)

    def window_at(self, title):
        return self.x.viewable_window(title)

    def to_screen(self, window, point):
        return self.x.translate(window, *point)

    def click(self, x, y):
        self.x.fake_input(xproto.MOTION, x=x, y=y)
        self.x.fake_input(xproto.BUTTON_PRESS, 1)
        self.x.sync()
        time.sleep(CLICK_S)
        self.x.fake_input(xproto.BUTTON_RELEASE, 1)
        return time.monotonic()

    def key(self, keysym, modifiers=()):
        codes = [self.x.keycode(m) for m in modifiers]
        code = self.x.keycode(keysym)
        for c in codes:
            self.x.fake_input(xproto.KEY_PRESS, c)
        self.x.fake_input(xproto.KEY_PRESS, code)
        self.x.fake_input(xproto.KEY_RELEASE, code)
        for c in reversed(codes):
            self.x.fake_input(xproto.KEY_RELEASE, c)
        self.x.sync()

    def time_box(self, point, title, timeout=20.0):
        """Clicks point and returns the milliseconds until the box titled title has been drawn, and
        the box's client window."""
        watched = {}
        released = self.click(*point)
        deadline = released + timeout
        while time.monotonic() < deadline:
            for event, when in self.events(deadline - time.monotonic()):
                created = self.x.created(event)
                if created and not created.override_redirect:
                    # Watched from its making on: nothing is drawn in it before it is mapped.
                    watched[created.window] = self.x.damage_create(created.window)
                    continue
                damaged = self.x.damaged(event)
                if damaged is None or damaged.drawable not in watched:
                    continue
                try:
                    if self.x.text(damaged.drawable, xproto.WM_NAME) != title:
                        continue
                except xproto.XError:  # gone meanwhile
                    continue
                drawn = damaged.area[2] * damaged.area[3]
                whole = damaged.geometry[2] * damaged.geometry[3]
                if drawn * 2 >= whole:
                    for watch in watched.values():
                        self.x.damage_destroy(watch)
                    return (when - released) * 1000.0, damaged.drawable
        raise RuntimeError(f"no box titled {title!r} drawn within {timeout} s")

    def close_box(self, box, timeout=20.0):
        """Closes the box with Enter and returns once the server reports its window unmapped or
        destroyed."""
        self.x.watch_end(box)
        try:
            if not self.x.viewable(box):
                return
        except xproto.XError:  # destroyed
            return
        self.key(RETURN)
        for event, _ in self.events(timeout):
            if self.x.ended(event) == box:
                return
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
        screen.key(ord("a"), [CONTROL_L])
        screen.key(ord("1"))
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
        xsession.end_process(process)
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
    with (
        xsession.timing_session(args.wm, prefix="citygrid-boxes-x-") as (session, env),
        xproto.Connection(session.display, drop_async_errors=True) as connection,
    ):
        screen = Screen(connection)
        for i in range(args.runs):
            for program in programs[i % 2 :] + programs[: i % 2]:
                run_session(screen, program, env, args.boxes, args.idle)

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
