"""A whole session of the real program under valgrind's memcheck, in a real X server.

The program takes no command line and reads no configuration, so it is driven from outside: Xvfb
with openbox for the frames, real input through xdotool (XTEST) at points computed from the form's
layout. The session starts the program, makes 100 additions (failed ones among them, each error box
closed with Enter), clicks labels and closes their boxes, scrolls the grid both ways, and closes the
window with Alt+F4. It passes when memcheck found no invalid access and no definite or indirect leak
(--error-exitcode), the program's exit code is 0 and every box the session expected came.

Usage: session.py CITYGRID_EXE LAYOUT_JSON WORK_DIR
"""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

from citygrid_kit import harness
from citygrid_kit.waiting import wait_until

# Memcheck runs the program some 20 to 50 times slower, and slower still on a loaded two-core
# machine; these bound a broken run, not a fast one.
START_TIMEOUT = 300.0
BOX_TIMEOUT = 120.0
EXIT_TIMEOUT = 300.0
VALGRIND_FAILED = 99
# The application's title, from the executable's name; it captions every box.
BOX_TITLE = "citygrid"
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "system.supp")


class SessionError(Exception):
    pass


class Display(harness.Session):
    """The real-window tests' X session, with a desktop session's own bus: without one, libdbus
    would fork dbus-launch from the program."""

    def __init__(self):
        super().__init__(session_bus=True)

    def tool(self, *argv, check=True, timeout=120.0):
        # Under memcheck the program answers what xdotool waits for (an activation) slowly.
        return super().tool(*argv, check=check, timeout=timeout)


class Session:
    def __init__(self, display, layout):
        self.x = display
        self.layout = layout
        self.form = None
        self.origin = None
        self.boxes = 0

    # The program's windows.
    def visible_windows(self, name):
        out = self.x.tool("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(name)}$", check=False)
        return [int(w) for w in out.split()]

    def client_origin(self, window):
        info = self.x.tool("xwininfo", "-id", str(window))
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        return x, y

    def start(self):
        self.form = wait_until(lambda: self.visible_windows("Form1"), "the window Form1", START_TIMEOUT)[0]
        # every click is at a point of the form's client area, measured once
        self.x.wait_placed(self.form, START_TIMEOUT)
        self.activate(self.form)
        self.origin = self.client_origin(self.form)

    def activate(self, window):
        self.x.tool("xdotool", "windowactivate", "--sync", str(window))

    # Input at form client coordinates.
    def click(self, point, button=1):
        self.x.tool(
            "xdotool",
            "mousemove",
            str(self.origin[0] + point[0]),
            str(self.origin[1] + point[1]),
            "click",
            str(button),
        )

    def keys(self, *keys):
        self.x.tool("xdotool", "key", "--delay", "5", *keys)

    def type(self, text):
        if text:
            self.x.tool("xdotool", "type", "--delay", "5", "--", text)

    def centre(self, name):
        control = self.layout[name]
        return control["Left"] + control["Width"] // 2, control["Top"] + control["Height"] // 2

    def cell_centre(self, col, row):
        # The grid's client area starts inside its 2-pixel edge; cells are 64 x 24 with 1-pixel lines.
        grid = self.layout["StringGrid1"]
        return grid["Left"] + 2 + 65 * col + 32, grid["Top"] + 2 + 25 * row + 12

    def enter_text(self, name, text):
        self.click(self.centre(name))
        self.keys("ctrl+a", "BackSpace")
        self.type(text)

    def expect_box(self, what):
        """Waits for the box that the last action opens, closes it with Enter, waits until it is gone and
        the form is active again."""
        before = set(self.visible_windows(BOX_TITLE))
        box = wait_until(
            lambda: [w for w in self.visible_windows(BOX_TITLE) if w not in before]
            or self.visible_windows(BOX_TITLE),
            what,
            BOX_TIMEOUT,
        )[0]
        self.activate(box)
        self.keys("Return")
        wait_until(
            lambda: box not in self.visible_windows(BOX_TITLE), f"the box of {what} to close", BOX_TIMEOUT
        )
        self.activate(self.form)
        self.boxes += 1

    def add(self, row, city, fails):
        self.enter_text("Row_Num", row)
        self.enter_text("City_name", city)
        self.click(self.centre("Add_City"))
        if fails:
            self.expect_box(f"the error box for the row {row!r}")

    def scroll_grid(self, rng):
        self.click(self.cell_centre(2, 1))
        for _ in range(rng.randint(1, 4)):
            self.click(self.cell_centre(3, 2), button=rng.choice([4, 5]))
        self.keys(*rng.choices(["Down", "Up", "Right", "Left", "Next", "Prior"], k=6))
        # Scrolled back, rows 1 and 2 lie where the layout puts them.
        self.keys("Up", "Up", "Up", "Up", "Left", "Left", "Left")
        for _ in range(4):
            self.click(self.cell_centre(3, 2), button=4)

    def close(self):
        self.activate(self.form)
        self.keys("alt+F4")


def run(exe, layout_path, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(layout_path, encoding="utf-8") as f:
        layout = {control["Name"]: dict(control["Settings"]) for control in json.load(f)["Controls"]}
    log = os.path.join(work, "memcheck.log")
    with Display() as display:
        env = dict(display.env, QT_QPA_PLATFORM="xcb")
        program = display.spawn(
            [
                os.environ.get("CITYGRID_VALGRIND", "valgrind"),
                "--tool=memcheck",
                "--leak-check=full",
                "--show-leak-kinds=definite,indirect",
                "--errors-for-leak-kinds=definite,indirect",
                f"--error-exitcode={VALGRIND_FAILED}",
                "--num-callers=40",
                f"--log-file={log}",
                f"--suppressions={SUPPRESSIONS}",
                exe,
            ],
            "citygrid",
            env=env,
        )
        session = Session(display, layout)
        began = time.monotonic()
        session.start()
        print(f"session: the window showed after {time.monotonic() - began:.0f} s", flush=True)

        rng = random.Random(8)
        good_rows = {"1": 1, "2": 2, "3": 3, "4": 4, " 2": 2, "+3": 3, "$4": 4, "0x1": 1, "00002": 2}
        bad_rows = ["abc", "-1", "0", "5", "", "3 ", "2147483648", "$FFFFFFFF", "%s%n", "1048576"]
        failed = clicked = 0
        for i in range(100):
            fails = i % 3 == 2
            row = rng.choice(bad_rows if fails else sorted(good_rows))
            session.add(row, f"City {i} & <b>{rng.randint(0, 9999)}</b>", fails)
            failed += fails
            if not fails:
                # Rows 1 and 2 lie whole in view while the grid is not scrolled.
                number = good_rows[row]
                if number in (1, 2):
                    session.click(session.cell_centre(1, number))
                    session.expect_box(f"the city box of row {number}")
                    clicked += 1
            if i % 10 == 9:
                session.scroll_grid(rng)
                print(f"session: {i + 1} additions after {time.monotonic() - began:.0f} s", flush=True)
        session.close()
        try:
            code = program.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise SessionError("the program did not end after Alt+F4")
        print(
            f"session: the program ended with code {code} after {time.monotonic() - began:.0f} s", flush=True
        )

    with open(log, encoding="utf-8", errors="replace") as f:
        report = f.read()
    summary = [
        line for line in report.splitlines() if re.search(r"(definitely|indirectly) lost|ERROR SUMMARY", line)
    ]
    print(f"session: 100 additions ({failed} failed), {clicked} label clicks, {session.boxes} boxes closed")
    print("\n".join(summary))
    if code != 0:
        print(report)
        which = "memcheck found errors" if code == VALGRIND_FAILED else f"the program exited with code {code}"
        raise SessionError(which)


if __name__ == "__main__":
    try:
        run(*sys.argv[1:4])
    except (SessionError, harness.WaitTimeout, RuntimeError) as e:
        print(f"session failed: {e}", file=sys.stderr)
        sys.exit(1)
