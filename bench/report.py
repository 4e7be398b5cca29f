#!/usr/bin/env python3
"""Prints one markdown table from the benchmarks' JSON output and startup.py's JSON, with the
machine it was measured on above it.

usage: report.py [--startup STARTUP.json] [--callgrind DUMP...] -- BENCHMARK.json...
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

    def find(self, base, aggregate=None):
        """The entry of the benchmark whose name starts with base (before its '/...' arguments)."""
        for i, entry in enumerate(self.entries):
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


def row(*cells):
    return "| " + " | ".join(cells) + " |"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--startup")
    parser.add_argument(
        "--callgrind", nargs="*", default=[], help="callgrind dumps of the additions' first and last 10,000"
    )
    parser.add_argument("benchmarks", nargs="*")
    args = parser.parse_args()
    bench = Benchmarks(args.benchmarks)
    lines = [row("Measure", "citygrid", "Floor", "Ratio or difference", "Target", "Met"), row(*["---"] * 6)]

    if args.startup:
        with open(args.startup) as f:
            s = json.load(f)
        lines.append(
            row(
                f"Start-up, exec to the painted window (median of {s['runs']} runs each, " "alternating)",
                f"{s['citygrid_ms']:.1f} ms",
                f"{s['floor_ms']:.1f} ms",
                f"{s['ratio_floor']:.3f}x",
                "<= 1.15x",
                met(s["ratio_floor"] <= 1.15),
            )
        )
        lines.append(
            row(
                "… against the floor showing one line of text",
                "",
                f"{s['floor_text_ms']:.1f} ms",
                f"{s['ratio_floor_text']:.3f}x",
                "",
                "",
            )
        )
        lines.append(
            row(
                "Peak resident memory at start-up (VmHWM, median)",
                f"{s['citygrid_peak_kib'] / MIB:.2f} MiB",
                f"{s['floor_peak_kib'] / MIB:.2f} MiB",
                f"{s['peak_diff_floor_kib'] / MIB:+.2f} MiB",
                "<= +3 MiB",
                met(s["peak_diff_floor_kib"] <= 3 * MIB),
            )
        )
        lines.append(
            row(
                "… against the floor showing one line of text",
                "",
                f"{s['floor_text_peak_kib'] / MIB:.2f} MiB",
                f"{s['peak_diff_floor_text_kib'] / MIB:+.2f} MiB",
                "",
                "",
            )
        )

    click = bench.find("ClickToPaintedLabel", "median")
    if click:
        p99 = bench.find("ClickToPaintedLabel", "p99")
        bench.mark_family("ClickToPaintedLabel")
        repeats = click.get("repetitions", "")
        lines.append(
            row(
                f"Click of Add_City to its label painted on its cell, median of " f"{repeats} clicks",
                time_text(click["real_time"], click["time_unit"]),
                "",
                "",
                "< 1 ms",
                met(seconds_of(click) < 1e-3),
            )
        )
        if p99:
            lines.append(
                row("… 99th percentile", time_text(p99["real_time"], p99["time_unit"]), "", "", "", "")
            )

    for base, text in (
        ("RepaintForm", "Full repaint of the form"),
        ("RepaintGrid", "Full repaint of the grid"),
        (
            "ScrollOneRow",
            "One-row scroll of the grid (a click on its arrow), " "repainted, labels following, mean",
        ),
    ):
        entry = bench.find(base)
        if entry:
            lines.append(row(text, time_text(entry["real_time"], entry["time_unit"]), "", "", "", ""))

    counts = instruction_counts(args.callgrind)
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
            row(
                f"100,000 {text}: time per addition (click and paints), first 10,000",
                f"{entry['first_10k_cpu_us']:.1f} µs CPU, {entry['first_10k_us']:.1f} µs " "wall",
                "",
                "",
                "",
                "",
            )
        )
        lines.append(
            row(
                "… last 10,000",
                f"{entry['last_10k_cpu_us']:.1f} µs CPU, {entry['last_10k_us']:.1f} µs wall",
                "",
                f"{cpu_ratio:.3f}x the first (wall {wall_ratio:.3f}x)",
                "<= 1.1x (CPU)",
                met(cpu_ratio <= 1.1),
            )
        )
        lines.append(
            row(
                "… resident memory (VmRSS) after the first 100",
                f"{entry['rss_after_100_kib'] / MIB:.2f} MiB",
                "",
                "",
                "",
                "",
            )
        )
        lines.append(
            row(
                "… resident memory after all 100,000",
                f"{entry['rss_after_all_kib'] / MIB:.2f} MiB",
                "",
                f"{growth:+.0f} KiB",
                "<= +1024 KiB",
                met(growth <= 1024),
            )
        )
        first = counts.get(f"first 10,000 {kind} additions")
        last = counts.get(f"last 10,000 {kind} additions")
        if first and last:
            lines.append(
                row(
                    "… instructions per addition (callgrind), first 10,000",
                    f"{first / 10000:,.0f}",
                    "",
                    "",
                    "",
                    "",
                )
            )
            lines.append(
                row(
                    "… instructions per addition, last 10,000",
                    f"{last / 10000:,.0f}",
                    "",
                    f"{last / first:.4f}x the first",
                    "<= 1.1x",
                    met(last / first <= 1.1),
                )
            )

    # The other benchmarks (of the grid alone, for instance), with what they count per iteration.
    for entry in bench.rest():
        counted = ", ".join(f"{key} {entry[key]:g}" for key in ("cells", "bytes") if key in entry)
        text = f"{entry['source']}: {entry['name']}" + (f" ({counted})" if counted else "")
        lines.append(row(text, time_text(entry["real_time"], entry["time_unit"]), "", "", "", ""))

    machine = (
        f"{os_name()}, nproc {len(os.sched_getaffinity(0))}, {cpu_model()}, Qt {qt_version(bench.contexts)}"
    )
    print(f"Measured on {machine}; in-process figures on the offscreen " f"platform, start-up under Xvfb.")
    print()
    print("\n".join(lines))


if __name__ == "__main__":
    main()
