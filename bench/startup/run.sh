#!/usr/bin/env bash
# Start-up of graylevel against a floor of plain Qt Widgets showing the same window: the time from
# process start to the first painted frame and the peak resident memory, both programs on one
# Xvfb display under openbox, each ending right after its first paint.
#
#   bench/startup/run.sh [build-dir]       default build-dir: build (configured already)
#
# Both programs run on a session bus of their own (dbus-launch), twice: with assistive technology
# off, as on most desktops, and then on (AT-SPI's org.a11y.Status IsEnabled, as a desktop sets it
# when a screen reader starts), when Qt connects to the accessibility bus and registers there.
# Each time two measurements: hyperfine (a block of runs per program), and paired_runs.py (the
# two run back to back, alternating, timed and measured with wait4), whose ratios hold up when
# the machine's load changes during the run. Results go to
# <build-dir>/bench/startup/results/{off,on}/: hyperfine.json, pairs.tsv, summary.txt. Targets,
# both times: graylevel within 1.15 x the floor's time and 1.10 x its memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=$(realpath bench/startup)

build=${1:-build}
warmup=3
runs=30

# The runs happen on a private X display under openbox, the end-to-end tests' own
# (tests/e2e/on_x_display.py), in which this script starts once more with --on-display.
if [[ ${2:-} != --on-display ]]; then
  cmake --build "$build" -j 2 --target graylevel_startup startup_floor >/dev/null
  exec python3 tests/e2e/on_x_display.py bash "$here/run.sh" "$build" --on-display
fi

program=$(realpath "$build/bench/startup/first-paint/graylevel")
floor=$(realpath "$build/bench/startup/startup_floor")
results=$(realpath -m "$build/bench/startup/results")
mkdir -p "$results"

work=$(mktemp -d)
pids=()
cleanup() {
  # Only the processes started here.
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
# Without a bus of its own each program would start one through X (D-Bus autolaunch) for
# itself on the way up, which no desktop session does.
dbus_launch_output=$(env -u DISPLAY dbus-launch)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' <<<"$dbus_launch_output")
pids+=("$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' <<<"$dbus_launch_output")")

# Neither program writes anything on the way up; they start where nothing else lives.
cd "$work"

# A program that never paints would hold hyperfine for ever; each must end, and end well, once.
for executable in "$program" "$floor"; do
  timeout 20 "$executable" ||
    { echo "run.sh: $executable did not end well after its first paint" >&2; exit 1; }
done

set_accessibility() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    "variant:boolean:$1" >/dev/null
}

# measure MODE: both programs, both ways, results in $results/MODE.
measure() {
  local mode=$1 out=$results/$1
  mkdir -p "$out"
  echo "== accessibility $mode: time to first paint, hyperfine, $warmup warm-up and $runs" \
    "measured runs each (Xvfb $DISPLAY, openbox)"
  hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$out/hyperfine.json" \
    -n graylevel "$program" -n floor "$floor"

  echo "== accessibility $mode: time and peak resident memory, $runs pairs, alternating"
  python3 "$here/paired_runs.py" "$runs" "$out/pairs.tsv" graylevel="$program" floor="$floor"

  python3 - "$out" "$mode" <<'SUMMARY' | tee "$out/summary.txt"
import json, statistics, sys
from pathlib import Path

results, mode = Path(sys.argv[1]), sys.argv[2]
median = statistics.median
report = json.loads((results / "hyperfine.json").read_text())
block = {r["command"]: [t * 1000 for t in r["times"]] for r in report["results"]}
rows = [[float(v) for v in line.split("\t")]
        for line in (results / "pairs.tsv").read_text().splitlines()[1:]]
paired = {"graylevel": [r[1] for r in rows], "floor": [r[2] for r in rows]}
rss = {"graylevel": [r[3] for r in rows], "floor": [r[4] for r in rows]}


def ms(values):
    return (f"median {median(values):6.1f} ms  mean {statistics.mean(values):6.1f}"
            f" ± {statistics.stdev(values):4.1f} ms  min {min(values):6.1f} ms")


def verdict(ratio, target):
    return f"{ratio:.3f}  ({'within' if ratio <= target else 'MISSES'} the target of {target:.2f})"


print(f"== summary, accessibility {mode}")
for name in ("graylevel", "floor"):
    print(f"{name:9}  hyperfine  {ms(block[name])}")
    print(f"{name:9}  pairs      {ms(paired[name])}")
    print(f"{name:9}  peak RSS   median {median(rss[name]):6.0f} KiB"
          f"  min {min(rss[name]):.0f}  max {max(rss[name]):.0f} KiB")
pair_ratios = [g / f for g, f in zip(paired["graylevel"], paired["floor"])]
print("time, hyperfine medians:     graylevel / floor =",
      verdict(median(block["graylevel"]) / median(block["floor"]), 1.15))
print("time, median pair ratio:     graylevel / floor =", verdict(median(pair_ratios), 1.15))
print("peak memory, medians:        graylevel / floor =",
      verdict(median(rss["graylevel"]) / median(rss["floor"]), 1.10))
SUMMARY
}

set_accessibility false
measure off
set_accessibility true
measure on
