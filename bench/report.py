#!/usr/bin/env python3
"""Prints one markdown table from the benchmarks' JSON output and startup.py's JSON, with the
machine it was measured on above it.

usage: report.py [--startup STARTUP.json] [--callgrind DUMP...] -- BENCHMARK.json...

The second column is citygrid's figure, the third that of the plain Qt program it is held against:
the bare window, the bare window with text and the plain Qt form at start-up, the QTableWidget peer
for the grid alone.
"""

import argparse
import json
import os
import platform
import subprocess

MIB = 1024.0


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def qt_version(contexts):
    for context in contexts:
        if context.get("qt_version"):
            return context["qt_version"]
    try:
        return subprocess.run(
            ["pkg-config", "--modversion", "Qt6Core"], capture_output=True, text=True, check=True
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def os_name():
    try:
        with open("/etc/os-release") as release:
            for line in release:
                if line.startswith("PRETTY_NAME="):
                    return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return platform.system()


def met(ok):
    return "yes" if ok else "**no**"


def time_text(value, unit):
    """A time given in the benchmark's unit, shown in the unit that reads best."""
    seconds = value * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[unit]
    if seconds >= 0.1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.1f} µs"
    return f"{seconds * 1e9:.0f} ns"


def seconds_of(entry):
    return entry["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]


class Benchmarks:
    def __init__(self, files):
        self.contexts, self.entries = [], []
        for path in files:
            with open(path) as f:
                data = json.load(f)
            self.contexts.append(data.get("context", {}))
            source = os.path.splitext(os.path.basename(path))[0]
            for entry in data.get("benchmarks", []):
                entry["source"] = source
                self.entries.append(entry)
        self.used = set()

    def find(self, base, aggregate=None, source=None):
        """The entry of the benchmark whose name starts with base (before its '/...' arguments)."""
        for i, entry in enumerate(self.entries):
            if source is not None and entry["source"] != source:
                continue
            name = entry.get("run_name", entry["name"])
            if name != base and not name.startswith(base + "/"):
                continue
            if aggregate is not None and entry.get("aggregate_name") != aggregate:
                continue
            if aggregate is None and entry.get("run_type") == "aggregate":
                continue
            self.used.add(i)
            return entry
        return None

    def mark_family(self, base):
        for i, entry in enumerate(self.entries):
            name = entry.get("run_name", entry["name"])
            if name == base or name.startswith(base + "/"):
                self.used.add(i)

    def rest(self):
        return [
            e for i, e in enumerate(self.entries) if i not in self.used and e.get("run_type") != "aggregate"
        ]


def instruction_counts(files):
    """The instructions counted in each callgrind dump, by the label the benchmark dumped it with."""
    counts = {}
    for path in files:
        label, total = None, None
        with open(path) as dump:
            for line in dump:
                prefix = "desc: Trigger: Client Request: "
                if line.startswith(prefix):
                    label = line[len(prefix) :].strip()
                elif line.startswith("totals:"):
                    total = int(line.split()[1])
        if label and total is not None:
            counts[label] = total
    return counts


def per_iteration(counts, base):
    """The instructions per iteration of the benchmark dumped as 'BASE per N', or None."""
    for label, total in counts.items():
        name, _, iterations = label.rpartition(" per ")
        if name == base and iterations.isdigit() and int(iterations) > 0:
            return total / int(iterations)
    return None


def millions(count):
    return f"{count / 1e6:.2f} M"


def row(*cells):
    return "| " + " | ".join(cells) + " |"


def measure(text, figure, peer="", ratio="", target="", holds=False):
    """A row of a measure: where it has a target, Met says whether the figure holds it."""
    return row(text, figure, peer, ratio, target, met(holds) if target else "")


GRID_SIZES = (
    ("320/120", "320 x 120, the form's grid of 5 x 5 cells"),
    ("1280/960", "1280 x 960, 21 columns and 1,000,000 rows"),
)


def grid_against_peer(bench, counts):
    """Rows of the grid alone against its QTableWidget peer: a full repaint, whose lead the grid
    keeps, and a one-row scroll, which costs at most what the peer's does. The targets are judged on
    the instruction counts where there are any, for a busy machine disturbs the times."""
    lines = []
    for base, text, target, holds in (
        (
            "FullRepaint",
            "Full repaint of the grid alone (frame, bars, fixed cells, cells)",
            "< 1x",
            lambda ratio: ratio < 1,
        ),
        (
            "ScrollOneRow",
            "One-row scroll of the grid alone, with its paint",
            "<= 1x",
            lambda ratio: ratio <= 1,
        ),
    ):
        for size, size_text in GRID_SIZES:
            grid = bench.find(f"{base}/citygrid/{size}", source="grid_bench")
            peer = bench.find(f"{base}/qtablewidget/{size}", source="grid_bench")
            if not grid or not peer:
                continue
            grid_count = per_iteration(counts, f"{base}/citygrid/{size}")
            peer_count = per_iteration(counts, f"{base}/qtablewidget/{size}")
            counted = grid_count is not None and peer_count is not None
            # CPU time: both run on this one thread, and on a shared machine wall time also counts the
            # time it waited for a processor.
            ratio = grid["cpu_time"] / peer["cpu_time"]
            lines.append(
                measure(
                    f"{text}, {size_text}: CPU time (mean)",
                    time_text(grid["cpu_time"], grid["time_unit"]),
                    time_text(peer["cpu_time"], peer["time_unit"]),
                    f"{ratio:.2f}x",
                    "" if counted else target,
                    holds(ratio),
                )
            )
            if counted:
                ratio = grid_count / peer_count
                lines.append(
                    measure(
                        "… instructions (callgrind)",
                        millions(grid_count),
                        millions(peer_count),
                        f"{ratio:.2f}x",
                        target,
                        holds(ratio),
                    )
                )
            if "cells" in grid and "cells" in peer:
                lines.append(
                    measure(
                        "… cells drawn (the peer's without its header sections)",
                        f"{grid['cells']:.0f}",
                        f"{peer['cells']:.0f}",
                    )
                )
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--startup")
    parser.add_argument("--boxes", help="bench/boxes.py's JSON: click to painted box")
    parser.add_argument(
        "--callgrind", nargs="*", default=[], help="callgrind dumps of the additions' first and last 10,000"
    )
    parser.add_argument("benchmarks", nargs="*")
    args = parser.parse_args()
    bench = Benchmarks(args.benchmarks)
    lines = [
        row("Measure", "citygrid", "Plain Qt", "Ratio or difference", "Target", "Met"),
        row(*["---"] * 6),
    ]

    if args.startup:
        with open(args.startup) as f:
            s = json.load(f)
        lines.append(
            measure(
                f"Start-up, exec to the painted window (median of {s['runs']} runs each, alternating)",
                f"{s['citygrid_ms']:.1f} ms",
                f"{s['floor_ms']:.1f} ms",
                f"{s['ratio_floor']:.3f}x",
                "<= 1.15x",
                s["ratio_floor"] <= 1.15,
            )
        )
        lines.append(
            measure(
                "… against the floor showing one line of text (median of the pairwise ratios of each round)",
                "",
                f"{s['floor_text_ms']:.1f} ms",
                f"{s['pairwise_ratio_floor_text']:.3f}x",
                "<= 1.05x",
                s["pairwise_ratio_floor_text"] <= 1.05,
            )
        )
        lines.append(
            measure(
                "Peak resident memory at start-up (VmHWM, median)",
                f"{s['citygrid_peak_kib'] / MIB:.2f} MiB",
                f"{s['floor_peak_kib'] / MIB:.2f} MiB",
                f"{s['peak_diff_floor_kib'] / MIB:+.2f} MiB",
                "<= +3 MiB",
                s["peak_diff_floor_kib"] <= 3 * MIB,
            )
        )
        lines.append(
            measure(
                "… against the floor showing one line of text",
                "",
                f"{s['floor_text_peak_kib'] / MIB:.2f} MiB",
                f"{s['peak_diff_floor_text_kib'] / MIB:+.2f} MiB",
            )
        )
        if "plain_form_ms" in s:
            lines.insert(
                4,
                measure(
                    "… against the plain Qt form (QLineEdits, QPushButton, QTableWidget), median of the "
                    "pairwise ratios",
                    "",
                    f"{s['plain_form_ms']:.1f} ms",
                    f"{s['pairwise_ratio_plain_form']:.3f}x",
                    "<= 0.95x",
                    s["pairwise_ratio_plain_form"] <= 0.95,
                ),
            )
            lines.append(
                measure(
                    "… against the plain Qt form",
                    "",
                    f"{s['plain_form_peak_kib'] / MIB:.2f} MiB",
                    f"{s['peak_diff_plain_form_kib'] / MIB:+.2f} MiB",
                )
            )

    if args.boxes:
        with open(args.boxes) as f:
            b = json.load(f)
        c, p = b["citygrid"], b["plain_form"]
        lines.append(
            measure(
                "Click on a city label to the painted box (XDamage), the session's first box, "
                f"median of {b['runs']}",
                f"{c['first_ms']:.1f} ms",
                f"{p['first_ms']:.1f} ms",
                f"{b['first_over_peer_first']:.2f}x",
                "<= 0.8x",
                b["first_over_peer_first"] <= 0.8,
            )
        )
        lines.append(
            measure(
                "… a later box, and the first against it (median of the pairwise ratios)",
                f"{c['later_ms']:.1f} ms",
                f"{p['later_ms']:.1f} ms",
                f"{b['first_over_later']:.2f}x",
                "<= 1.3x",
                b["first_over_later"] <= 1.3,
            )
        )
        lines.append(
            measure(
                "Wake-ups while idle after start-up (context switches per second)",
                f"{c['wakeups_per_s']:.1f}",
                f"{p['wakeups_per_s']:.1f}",
            )
        )

    click = bench.find("ClickToPaintedLabel", "median")
    if click:
        p99 = bench.find("ClickToPaintedLabel", "p99")
        bench.mark_family("ClickToPaintedLabel")
        repeats = click.get("repetitions", "")
        lines.append(
            measure(
                f"Click of Add_City to its label painted on its cell, median of {repeats} clicks",
                time_text(click["real_time"], click["time_unit"]),
                target="< 1 ms",
                holds=seconds_of(click) < 1e-3,
            )
        )
        if p99:
            lines.append(measure("… 99th percentile", time_text(p99["real_time"], p99["time_unit"])))

    for base, text in (
        ("RepaintForm", "Full repaint of the form"),
        ("RepaintGrid", "Full repaint of the grid"),
        (
            "ScrollOneRow",
            "One-row scroll of the grid (a click on its arrow), " "repainted, labels following, mean",
        ),
    ):
        entry = bench.find(base, source="form_bench")
        if entry:
            lines.append(measure(text, time_text(entry["real_time"], entry["time_unit"])))

    counts = instruction_counts(args.callgrind)
    lines.extend(grid_against_peer(bench, counts))
    for base, text, kind in (
        ("Additions/succeeded", "successful additions, rows 1 to 4 in turn", "successful"),
        ("Additions/failed", "failed additions (abc, -1, 0, 5 in turn)", "failed"),
    ):
        entry = bench.find(base)
        if not entry:
            continue
        cpu_ratio = entry["last_10k_cpu_us"] / entry["first_10k_cpu_us"]
        wall_ratio = entry["last_10k_us"] / entry["first_10k_us"]
        growth = entry["rss_after_all_kib"] - entry["rss_after_100_kib"]
        lines.append(
            measure(
                f"100,000 {text}: time per addition (click and paints), first 10,000",
                f"{entry['first_10k_cpu_us']:.1f} µs CPU, {entry['first_10k_us']:.1f} µs wall",
            )
        )
        lines.append(
            measure(
                "… last 10,000",
                f"{entry['last_10k_cpu_us']:.1f} µs CPU, {entry['last_10k_us']:.1f} µs wall",
                ratio=f"{cpu_ratio:.3f}x the first (wall {wall_ratio:.3f}x)",
                target="<= 1.1x (CPU)",
                holds=cpu_ratio <= 1.1,
            )
        )
        lines.append(
            measure(
                "… resident memory (VmRSS) after the first 100", f"{entry['rss_after_100_kib'] / MIB:.2f} MiB"
            )
        )
        lines.append(
            measure(
                "… resident memory after all 100,000",
                f"{entry['rss_after_all_kib'] / MIB:.2f} MiB",
                ratio=f"{growth:+.0f} KiB",
                target="<= +1024 KiB",
                holds=growth <= 1024,
            )
        )
        first = counts.get(f"first 10,000 {kind} additions")
        last = counts.get(f"last 10,000 {kind} additions")
        if first and last:
            lines.append(
                measure("… instructions per addition (callgrind), first 10,000", f"{first / 10000:,.0f}")
            )
            lines.append(
                measure(
                    "… instructions per addition, last 10,000",
                    f"{last / 10000:,.0f}",
                    ratio=f"{last / first:.4f}x the first",
                    target="<= 1.1x",
                    holds=last / first <= 1.1,
                )
            )

    # The other benchmarks (of the grid alone, for instance), with what they count per iteration.
    for entry in bench.rest():
        counted = ", ".join(f"{key} {entry[key]:g}" for key in ("cells", "bytes") if key in entry)
        text = f"{entry['source']}: {entry['name']}" + (f" ({counted})" if counted else "")
        lines.append(measure(text, time_text(entry["real_time"], entry["time_unit"])))

    print(
        f"Measured on {os_name()}, nproc {len(os.sched_getaffinity(0))}, {cpu_model()}, "
        f"Qt {qt_version(bench.contexts)}; in-process figures on the offscreen platform, start-up under Xvfb."
    )
    print()
    print("\n".join(lines))


if __name__ == "__main__":
    main()
