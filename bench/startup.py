#!/usr/bin/env python3
"""Whole-process start-up of citygrid against the floor, a bare Qt Widgets window of the same size.

Each run starts the executable and times it from exec to the moment its window is mapped and its
first frame is on the X server's screen: for citygrid a frame that shows the grid (two cells of row 1
in one colour, the grid line between them and the fixed column in others), for the floor a frame
filled with its background. A second reference, the floor with one line of text (bare_window
--text), tells apart what the toolkit spends before it can draw any text. A third, plain_form, is a
plain Qt peer of the whole window (the same controls at the same places, a QTableWidget for the
grid), timed to a frame that shows its table as citygrid's shows the grid. Runs alternate between
the programs, so drifts of the machine hit all alike; the median of each is reported with the
ratios, and the median of the pairwise ratios: citygrid's time of each round over the other
program's time in the same round, which a machine whose load changes between rounds shifts least.
--also LABEL=PATH adds another build of citygrid to the rounds (an older one, say), timed as
citygrid is.

The programs run on a private session bus, as on a desktop: without one, every Qt start runs
`dbus-launch --autolaunch` to look for one, which adds several milliseconds to every figure. The bus
has its own configuration, with no services to activate, and ends with the script.
While each process still runs after its first frame, its peak resident memory (VmHWM) is read from
/proc.

The window is looked for, and its pixels read, over the X protocol (citygrid_kit.xproto) every half
millisecond: `xdotool search --sync` polls only every 500 ms, far coarser than what is measured, so
it runs afterwards, out of the timed part, to confirm that the window timed is the one xdotool finds.
With --shots, ImageMagick saves a screenshot of the last run of each program.

Prints markdown table rows (measure | citygrid | floor | ratio or difference | target | met), or
JSON with --json.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

from citygrid_kit import xproto, xsession

# Points of Form1's client area, from its layout: the grid lies at (96, 208) with a 2-pixel client
# edge, 64 x 24 cells and 1-pixel lines.
GRID_X, GRID_Y = 96 + 2, 208 + 2
# Cell (1, 1) is the current cell, drawn selected; cells (2, 1) and (3, 1) are plain.
CELL_2_1 = (GRID_X + 130 + 32, GRID_Y + 25 + 12)
CELL_3_1 = (GRID_X + 195 + 32, GRID_Y + 25 + 12)
LINE_2_1 = (GRID_X + 130 + 64, GRID_Y + 25 + 12)  # the vertical line after column 2
FIXED_0_1 = (GRID_X + 32, GRID_Y + 25 + 12)
FORM_EMPTY = (700, 100)
# Points of the floor's window: its corners and its middle.
FLOOR_POINTS = [(2, 2), (976, 2), (489, 281), (2, 560), (976, 560)]
# Where the floor's --text variant shows its line of text.
FLOOR_TEXT = (400, 250, 200, 30)


class Probe:
    """What the start-up is timed by, asked of the X server every half millisecond: a window of a
    title, and pixels of it. Nothing it asks may end it: a window can go away between two requests,
    and one not yet mapped has no pixels to read."""

    def __init__(self, connection):
        self.x = connection

    def find(self, title):
        return self.x.viewable_window(title)

    def pixels(self, window, area):
        """The pixels of an area (x, y, width, height) of the window; None while there are none."""
        try:
            return self.x.pixels(window, *area)
        except xproto.XError:
            return None

    def pixel(self, window, point):
        found = self.pixels(window, (point[0], point[1], 1, 1))
        return None if found is None else found[0]


def shows_grid(display, window):
    """True once Form1's frame with the grid is on screen."""
    cell, next_cell, line, fixed, form = (
        display.pixel(window, p) for p in (CELL_2_1, CELL_3_1, LINE_2_1, FIXED_0_1, FORM_EMPTY)
    )
    if None in (cell, next_cell, line, fixed, form):
        return False
    # An unpainted window shows the root's black; a painted grid shows its cells in the window
    # colour, the same in two cells, different from its lines and from the fixed column.
    return form != 0 and cell == next_cell and cell != line and cell != fixed and cell != 0


def shows_background(display, window):
    colours = {display.pixel(window, p) for p in FLOOR_POINTS}
    return len(colours) == 1 and None not in colours and 0 not in colours


def shows_background_and_text(display, window):
    if not shows_background(display, window):
        return False
    background = display.pixel(window, FLOOR_POINTS[0])
    text = display.pixels(window, FLOOR_TEXT)
    # The frame comes whole, so a painted background means painted glyphs once any show.
    return text is not None and len(set(text) - {background}) > 0


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmHWM for process {pid}")


class Program:
    def __init__(self, label, command, title, painted):
        self.label, self.command, self.title, self.painted = label, command, title, painted
        self.times_ms, self.peaks_kib, self.exit_codes = [], [], []


def met(ok):
    return "yes" if ok else "**no**"


def run_once(display, program, env, settle_s, timeout_s, keep=None):
    """Starts the program and times it to its first painted frame; returns (ms, VmHWM KiB)."""
    if display.find(program.title) is not None:
        raise RuntimeError(f"a window '{program.title}' is already open")
    start = time.monotonic()
    process = subprocess.Popen(program.command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    window = None
    try:
        while True:
            if window is None:
                window = display.find(program.title)
            if window is not None and program.painted(display, window):
                elapsed_ms = (time.monotonic() - start) * 1000.0
                break
            if process.poll() is not None:
                raise RuntimeError(
                    f"{program.label} ended with code {process.returncode} before "
                    f"its window showed: {process.stderr.read().decode()[-2000:]}"
                )
            if time.monotonic() - start > timeout_s:
                raise RuntimeError(f"{program.label}: no painted window after {timeout_s} s")
            time.sleep(0.0005)
        # What start-up leaves running (the first idle work, late allocations) counts towards the
        # peak as well.
        time.sleep(settle_s)
        peak = peak_memory_kib(process.pid)
        confirm = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{program.title}$"],
            env=env,
            capture_output=True,
            text=True,
            timeout=10,
        )
        if str(window) not in confirm.stdout.split():
            raise RuntimeError(
                f"xdotool finds {confirm.stdout.split()} for '{program.title}', "
                f"not the window {window} that was timed"
            )
        if keep:
            subprocess.run(["import", "-window", str(window), keep], env=env, check=True, timeout=30)
    finally:
        xsession.end_process(process, grace=10)
        process.stderr.close()
    # Wait until the window is gone, so the next run starts on an empty screen.
    deadline = time.monotonic() + 10
    while display.find(program.title) is not None and time.monotonic() < deadline:
        time.sleep(0.001)
    return elapsed_ms, peak, process.returncode


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument(
        "--build",
        default=os.path.join(here, "..", "build", "bench"),
        help="build directory holding app/citygrid and bench/bare_window",
    )
    parser.add_argument(
        "--runs", type=int, default=21, help="timed rounds, each runs every program once (>= 10)"
    )
    parser.add_argument(
        "--also",
        action="append",
        default=[],
        metavar="LABEL=PATH",
        help="another citygrid executable to time in the same rounds",
    )
    parser.add_argument(
        "--settle",
        type=float,
        default=0.3,
        help="seconds after the first frame before the peak memory is read",
    )
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--wm", action="store_true", help="run openbox as window manager")
    parser.add_argument("--shots", help="folder for a screenshot of the last run of each")
    parser.add_argument(
        "--no-bus", action="store_true", help="no session bus: each Qt start looks for one itself"
    )
    parser.add_argument("--json", action="store_true", help="print JSON instead of table rows")
    args = parser.parse_args()
    if args.runs < 10:
        parser.error("--runs must be at least 10")
    for tool in (
        ("Xvfb", "xdotool", "import")
        + (("openbox",) if args.wm else ())
        + (() if args.no_bus else ("dbus-daemon",))
    ):
        if not shutil.which(tool):
            sys.exit(f"startup.py: {tool} is missing; run scripts/bootstrap")

    build = os.path.abspath(args.build)
    floor = os.path.join(build, "bench", "bare_window")
    programs = [
        Program("citygrid", [os.path.join(build, "app", "citygrid")], "Form1", shows_grid),
        Program("floor", [floor], "BareWindow", shows_background),
        Program("floor_text", [floor, "--text"], "BareWindowText", shows_background_and_text),
        # The table lies where the grid does, with cells of the same size.
        Program("plain_form", [os.path.join(build, "bench", "plain_form")], "PlainForm", shows_grid),
    ]
    for extra in args.also:
        label, _, path = extra.partition("=")
        if not label or not path:
            parser.error("--also takes LABEL=PATH")
        programs.append(Program(label, [os.path.abspath(path)], "Form1", shows_grid))
    for program in programs:
        if not os.access(program.command[0], os.X_OK):
            sys.exit(f"startup.py: {program.command[0]} is not built")

    with (
        xsession.timing_session(args.wm, not args.no_bus, "citygrid-startup-x-") as (session, env),
        xproto.Connection(session.display) as connection,
    ):
        display = Probe(connection)
        # One untimed run of each first: it loads the files they read into the page cache.
        for program in programs:
            run_once(display, program, env, 0.0, args.timeout)
        for i in range(args.runs):
            # Each run starts with another of the programs, so none always follows the same one.
            order = programs[i % len(programs) :] + programs[: i % len(programs)]
            for program in order:
                keep = None
                if args.shots and i == args.runs - 1:
                    os.makedirs(args.shots, exist_ok=True)
                    keep = os.path.join(args.shots, f"{program.label}.png")
                ms, peak, code = run_once(display, program, env, args.settle, args.timeout, keep)
                program.times_ms.append(ms)
                program.peaks_kib.append(peak)
                program.exit_codes.append(code)

    result = {"runs": args.runs, "window_manager": "openbox" if args.wm else None}
    for program in programs:
        result[f"{program.label}_ms"] = statistics.median(program.times_ms)
        result[f"{program.label}_peak_kib"] = statistics.median(program.peaks_kib)
        result[f"{program.label}_times_ms"] = program.times_ms
    result["citygrid_exit_codes"] = sorted(set(programs[0].exit_codes))
    result["others"] = [program.label for program in programs[4:]]
    for program in programs[1:]:
        reference = program.label
        result[f"ratio_{reference}"] = result["citygrid_ms"] / result[f"{reference}_ms"]
        result[f"pairwise_ratio_{reference}"] = statistics.median(
            mine / theirs for mine, theirs in zip(programs[0].times_ms, program.times_ms)
        )
        result[f"peak_diff_{reference}_kib"] = result["citygrid_peak_kib"] - result[f"{reference}_peak_kib"]
    if result["citygrid_exit_codes"] != [0]:
        print(
            f"startup.py: citygrid exited with {result['citygrid_exit_codes']} after SIGTERM", file=sys.stderr
        )
    if args.json:
        print(json.dumps(result, indent=2))
        return
    r = result
    print(
        f"| Start-up, exec to the painted window (median of {args.runs}) "
        f"| {r['citygrid_ms']:.1f} ms | {r['floor_ms']:.1f} ms "
        f"| {r['ratio_floor']:.3f}x | <= 1.15x | {met(r['ratio_floor'] <= 1.15)} |"
    )
    print(
        f"| … against the floor with one line of text ({r['floor_text_ms']:.1f} ms), "
        f"median of the {args.runs} pairwise ratios "
        f"| | | {r['pairwise_ratio_floor_text']:.3f}x | <= 1.05x "
        f"| {met(r['pairwise_ratio_floor_text'] <= 1.05)} |"
    )
    print(
        f"| Peak resident memory at start-up (VmHWM, median) "
        f"| {r['citygrid_peak_kib'] / 1024:.2f} MiB | {r['floor_peak_kib'] / 1024:.2f} MiB "
        f"| {r['peak_diff_floor_kib'] / 1024:+.2f} MiB | <= +3 MiB "
        f"| {met(r['peak_diff_floor_kib'] <= 3 * 1024)} |"
    )
    print(
        f"| … against the floor with one line of text "
        f"({r['floor_text_peak_kib'] / 1024:.2f} MiB) | | "
        f"| {r['peak_diff_floor_text_kib'] / 1024:+.2f} MiB | | |"
    )
    print(
        f"| … against the plain Qt form ({r['plain_form_ms']:.1f} ms), "
        f"median of the {args.runs} pairwise ratios "
        f"| | | {r['pairwise_ratio_plain_form']:.3f}x | <= 0.95x "
        f"| {met(r['pairwise_ratio_plain_form'] <= 0.95)} |"
    )
    for label in r["others"]:
        print(
            f"| … against the citygrid build {label} ({r[f'{label}_ms']:.1f} ms), "
            f"median of the pairwise ratios | | | {r[f'pairwise_ratio_{label}']:.3f}x | | |"
        )
    print(
        f"| … peak memory against the plain Qt form ({r['plain_form_peak_kib'] / 1024:.2f} MiB) | | "
        f"| {r['peak_diff_plain_form_kib'] / 1024:+.2f} MiB | | |"
    )


if __name__ == "__main__":
    main()
