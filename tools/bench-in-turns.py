#!/usr/bin/env python3
"""Runs the benchmarks of two builds in turns and prints the median and range of each.

A shared machine moves benchmark figures from one minute to the next, so one run of each
build says little. Here the two builds run alternately (before, now, before, now, ...), each
for the same set of benchmarks, and every figure is given as the median and the range
(min - max) over the rounds, with what the host was doing meanwhile (load average, the
share of time its processors were busy, steal time, the busiest other processes).

    tools/bench-in-turns.py --before 8e3d3ad            # build that commit, then run
    tools/bench-in-turns.py --before-binary OLD --now-binary NEW --rounds 7
    tools/bench-in-turns.py --before 8e3d3ad --table    # also print the README's table rows

"now" is build/release/benchmarks/troxa_benchmarks of this checkout (built first unless
--now-binary names one). "before" is built from the given commit in a worktree under
build/bench-before/ (through ccache, a few minutes at most), or taken from --before-binary.
The default sets are what the README's tables need: five rounds take about ten minutes.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD_JOBS = "4"

# What each set runs: a filter for --benchmark_filter and the least time per benchmark.
# wholeEngine runs a fixed number of passes (its own iteration count), so its time is fixed.
SETS = {
    "engine": ("^wholeEngine/", None),
    "window": ("^((fullFrame|timerTick|playingTick)/page:.|timerTickCabSettled|loudCabTick|pageChange)$", "0.15"),
    "modules": ("^(noteTrackerPerHop|organChangingNotes|cabinetCrossfade|toyTrain|kidsCrowdAtFullCheer)(/.*)?$", "0.3"),
}
DEFAULT_SETS = ["engine", "window"]
PAGES = ["PRE FX", "AMP", "CAB", "POST FX"]


def ccache_env():
    env = dict(os.environ)
    env.update(CCACHE_NOHASHDIR="true", CCACHE_SLOPPINESS="pch_defines,time_macros")
    return env


def build(source: Path, build_dir: Path):
    env = ccache_env()
    env["CCACHE_BASEDIR"] = str(source)
    subprocess.run(["cmake", "-G", "Ninja", "-S", str(source), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                    "-DTROXA_BUILD_BENCHMARKS=ON"], check=True, env=env, stdout=subprocess.DEVNULL)
    # Build output goes to stderr: stdout holds only the figures.
    subprocess.run(["cmake", "--build", str(build_dir), "-j", BUILD_JOBS, "--target", "troxa_benchmarks"],
                   check=True, env=env, stdout=sys.stderr)
    return build_dir / "benchmarks" / "troxa_benchmarks"


def build_before(revision: str) -> Path:
    commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", revision + "^{commit}"],
                            check=True, capture_output=True, text=True).stdout.strip()
    tree = ROOT / "build" / "bench-before" / commit
    if not tree.exists():
        tree.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["git", "-C", str(ROOT), "worktree", "add", "--detach", str(tree), commit], check=True,
                       stdout=sys.stderr)
    return build(tree, tree / "build" / "release")


def cpu_times():
    """(busy, steal, total) jiffies of all processors so far."""
    fields = [int(v) for v in Path("/proc/stat").read_text().split("\n")[0].split()[1:]]
    user, nice, system, idle, iowait, irq, softirq, steal = (fields + [0] * 8)[:8]
    total = user + nice + system + idle + iowait + irq + softirq + steal
    return user + nice + system + irq + softirq, steal, total


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def busiest_processes(count=5):
    """The commands that used the most processor time in the last few seconds, from top."""
    try:
        out = subprocess.run(["top", "-b", "-n", "2", "-d", "2", "-w", "200"], capture_output=True, text=True,
                             timeout=20).stdout
    except (OSError, subprocess.TimeoutExpired):
        return "unknown"
    last = out.split("\n\n")[-1].strip().splitlines()  # the second sample
    rows = []
    for line in last[1:]:
        parts = line.split(None, 11)
        if len(parts) == 12:
            try:
                rows.append((float(parts[8].replace(",", ".")), parts[11]))
            except ValueError:
                pass
    rows = [r for r in rows if r[0] >= 5.0 and r[1] != "top"]
    return ", ".join(f"{name} {share:.0f}%" for share, name in rows[:count]) or "nothing above 5% of a core"


def run_once(binary: Path, filter_: str, min_time):
    args = [str(binary), "--benchmark_filter=" + filter_, "--benchmark_format=json"]
    if min_time:
        args.append("--benchmark_min_time=" + min_time)
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    entries = json.loads(out)["benchmarks"]
    for entry in entries:  # "wholeEngine/block:128/horn:0/iterations:1/real_time" -> "wholeEngine/block:128/horn:0"
        entry["name"] = re.sub(r"/(iterations:\d+|real_time|min_time:[\d.]+s?)", "", entry["name"])
    return entries


def figures_of(entry):
    """The figures of one benchmark entry that the tables use."""
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    figures = {}
    if entry["name"].startswith("wholeEngine"):
        figures["realtime_x"] = entry["realtime_x"]
        figures["worst_block_share"] = entry["worst_block_share"]
    else:
        figures["cpu_ms"] = entry["cpu_time"] * unit
    for counter in ("realtime_x", "repainted_share", "hop_mean_us", "hop_worst_us"):
        if counter in entry:
            figures[counter] = entry[counter]
    return figures


def spread(values, digits):
    fmt = f"{{:.{digits}f}}"
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))} – {fmt.format(max(values))})"


def digits_for(value):
    return 3 if abs(value) < 0.1 else 2 if abs(value) < 10 else 1 if abs(value) < 100 else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--before", help="commit to build as the build before (in build/bench-before/)")
    parser.add_argument("--before-binary", type=Path, help="a troxa_benchmarks binary to use as the build before")
    parser.add_argument("--now-binary", type=Path, help="a troxa_benchmarks binary to use as today's build")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each build, in turns (default 5)")
    parser.add_argument("--sets", default=",".join(DEFAULT_SETS),
                        help="benchmark sets to run: " + ", ".join(SETS) + " (default: %(default)s)")
    parser.add_argument("--table", action="store_true", help="also print the README's table rows")
    parser.add_argument("--json", type=Path, help="write every single figure to this file")
    parser.add_argument("--from-json", type=Path, help="print the figures of an earlier --json file, run nothing")
    args = parser.parse_args()

    if args.from_json:
        data = json.loads(args.from_json.read_text())
        print_summary(data["results"], data["host"])
        if args.table:
            print_tables(data["results"], list(data["results"]), data["host"])
        return

    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    chosen = [s.strip() for s in args.sets.split(",") if s.strip()]
    for s in chosen:
        if s not in SETS:
            parser.error(f"unknown set {s}")

    builds = {}
    if args.before_binary:
        builds["before"] = args.before_binary
    elif args.before:
        builds["before"] = build_before(args.before)
    builds["now"] = args.now_binary or build(ROOT, ROOT / "build" / "release")
    for name, binary in builds.items():
        if not Path(binary).is_file():
            sys.exit(f"no benchmark binary for {name}: {binary}")

    host = {
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        "nproc": os.cpu_count(),
        "cpu": next((l.split(":", 1)[1].strip() for l in Path("/proc/cpuinfo").read_text().splitlines()
                     if l.startswith("model name")), "unknown"),
        "load_before": load_average(),
        "busiest_before": busiest_processes(),
    }
    print(f"# {host['date']}, {host['nproc']} processors ({host['cpu']})")
    print(f"# load average before: {host['load_before']}; busiest processes: {host['busiest_before']}")
    for name, binary in builds.items():
        print(f"# {name}: {binary}")
    sys.stdout.flush()

    busy0, steal0, total0 = cpu_times()
    started = time.monotonic()
    results = {name: {} for name in builds}  # build -> benchmark -> figure -> [values]
    for round_ in range(args.rounds):
        for name, binary in builds.items():  # before first, then now: in turns
            for s in chosen:
                filter_, min_time = SETS[s]
                for entry in run_once(binary, filter_, min_time):
                    if entry.get("run_type") == "aggregate":
                        continue
                    figures = results[name].setdefault(entry["name"], {})
                    for key, value in figures_of(entry).items():
                        figures.setdefault(key, []).append(value)
            print(f"# round {round_ + 1}/{args.rounds}: {name} done, {time.monotonic() - started:.0f} s", file=sys.stderr)
    busy1, steal1, total1 = cpu_times()
    elapsed = (total1 - total0) or 1
    host["load_after"] = load_average()
    host["busy_share"] = (busy1 - busy0) / elapsed
    host["steal_share"] = (steal1 - steal0) / elapsed
    host["minutes"] = (time.monotonic() - started) / 60.0
    host["rounds"] = args.rounds

    print_summary(results, host)
    if args.table:
        print_tables(results, list(builds), host)
    if args.json:
        args.json.write_text(json.dumps({"host": host, "results": results}, indent=1))


def print_summary(results, host):
    print(f"# load average after: {host['load_after']}; processors busy {100 * host['busy_share']:.0f}% "
          f"of the run (these benchmarks use one), steal {100 * host['steal_share']:.1f}%; "
          f"{host['minutes']:.1f} min, {rounds_of(results, host)} rounds in turns")
    print()
    names = list(results)
    print("benchmark | figure | " + " | ".join(f"{n}: median (min – max)" for n in names))
    for bench in results[names[-1]]:
        for key in results[names[-1]][bench]:
            cells = []
            for n in names:
                values = results[n].get(bench, {}).get(key)
                cells.append(spread(values, digits_for(statistics.median(values))) if values else "–")
            print(f"{bench} | {key} | " + " | ".join(cells))


def rounds_of(results, host):
    if "rounds" in host:
        return host["rounds"]
    return max(len(v) for figures in results["now"].values() for v in figures.values())


def print_tables(results, names, host):
    now = results["now"]
    before = results.get("before", {})

    def cell(build, bench, key, digits):
        values = build.get(bench, {}).get(key)
        return spread(values, digits) if values else "–"

    print()
    if any(b.startswith("wholeEngine") for b in now):
        print("| performance | block | realtime_x now | realtime_x before | worst block / budget now |")
        print("|---|---|---|---|---|")
        for horn, label in ((0, "organ"), (1, "horn")):
            for block in (64, 128, 512):
                bench = f"wholeEngine/block:{block}/horn:{horn}"
                if bench in now:
                    print(f"| {label} | {block} | {cell(now, bench, 'realtime_x', 1)} | "
                          f"{cell(before, bench, 'realtime_x', 1)} | {cell(now, bench, 'worst_block_share', 3)} |")
        print()
    if any(b.startswith("fullFrame") for b in now):
        print("| page | build | full frame (ms) | quiet tick (ms) | playing tick (ms) |")
        print("|---|---|---|---|---|")
        for page, label in enumerate(PAGES):
            for name in names[::-1]:
                build = results[name]
                print(f"| {label} | {name} | {cell(build, f'fullFrame/page:{page}', 'cpu_ms', 1)} | "
                      f"{cell(build, f'timerTick/page:{page}', 'cpu_ms', 2)} | "
                      f"{cell(build, f'playingTick/page:{page}', 'cpu_ms', 2)} |")
        extra = [("CAB page, quiet tick once settled", "timerTickCabSettled"),
                 ("CAB page, tick with the cabinet playing", "loudCabTick"), ("page change", "pageChange")]
        print()
        print("| window, also | " + " | ".join(f"ms {name}" for name in names[::-1]) + " |")
        print("|---|" + "---|" * len(names))
        for label, bench in extra:
            if bench in now:
                digits = digits_for(statistics.median(now[bench]["cpu_ms"]))
                print(f"| {label} | " + " | ".join(cell(results[name], bench, "cpu_ms", digits) for name in names[::-1]) + " |")
        shares = ", ".join(f"{label} {statistics.median(now[f'timerTick/page:{page}']['repainted_share']):.3f}"
                           for page, label in enumerate(PAGES) if f"timerTick/page:{page}" in now)
        print()
        print(f"Repainted share of a quiet tick: {shares}.")
        print()
    print(f"Median (min – max) of {rounds_of(results, host)} runs of each build in turns, {host['date']}, "
          f"{host['nproc']} processors; load average {host['load_before']} before and {host['load_after']} after, "
          f"processors busy {100 * host['busy_share']:.0f}% of the time, steal {100 * host['steal_share']:.1f}%.")


if __name__ == "__main__":
    main()
