#!/usr/bin/env bash
# Start-up of graylevel.exe under Wine against two floors of bare Win32 showing the same window:
# the time from process start to the first painted frame, all three in one Wine prefix on one
# Xvfb display under openbox, each ending right after its first paint. Wine's server is kept
# running between runs, so that no run pays for starting it.
#
#   bench/startup_windows/run.sh [build-dir]    default build-dir: build-windows (configured)
#
# The floors: "floor" carries the program's manifest, as the program does, so that what the
# system sets up for it (the Common Controls 6 activation context) counts on both sides; "bare"
# is the window without it. Two measurements: hyperfine (a block of runs per program), and
# bench/startup/paired_runs.py (the three in rounds, order rotating), whose ratios hold up when
# the machine's load changes during the run. The load average is printed before and after.
# Results go to <build-dir>/bench/startup_windows/results/: hyperfine.json, rounds.tsv and
# summary.txt. Targets: graylevel.exe within 1.10 x the floor's time and 1.15 x the bare
# window's.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=$(realpath bench/startup_windows)

build=${1:-build-windows}
warmup=3
runs=${GRAYLEVEL_BENCH_RUNS:-20}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# The runs happen on a private X display under openbox, the end-to-end tests' own
# (tests/e2e/on_x_display.py), in which this script starts once more with --on-display.
if [[ ${2:-} != --on-display ]]; then
  cmake --build "$build" -j 2 --target graylevel graylevel_startup startup_floor \
    startup_floor_manifest >/dev/null
  exec python3 tests/e2e/on_x_display.py bash "$here/run.sh" "$build" --on-display
fi

program=$(realpath "$build/bench/startup_windows/first-paint/graylevel.exe")
floor=$(realpath "$build/bench/startup_windows/startup_floor_manifest.exe")
bare=$(realpath "$build/bench/startup_windows/startup_floor.exe")
shipped=$(realpath "$build/graylevel.exe")
results=$(realpath -m "$build/bench/startup_windows/results")
mkdir -p "$results"

work=$(mktemp -d)
cleanup() {
  exec 3>&- # ends the console that holds the desktop
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
"$wineserver" -p
cd "$work"

# Wine closes its desktop (and ends explorer.exe) about a second after the last program on it has
# gone, so on a busy machine every run would pay for a new desktop, or not, by chance. A console
# waiting on a pipe keeps it up, as Windows' desktop always is.
mkfifo "$work/hold"
"$wine" cmd.exe /c pause <"$work/hold" >/dev/null 2>&1 &
exec 3>"$work/hold"

# A program that never paints would hold the runs for ever; each must end, and end well, once.
for executable in "$program" "$floor" "$bare"; do
  timeout 60 "$wine" "$executable" ||
    { echo "run.sh: $executable did not end well after its first paint" >&2; exit 1; }
done

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >"$results/load.txt"
hyperfine --warmup "$warmup" --runs "$runs" --export-json "$results/hyperfine.json" \
  -n graylevel.exe "$wine $program" -n floor "$wine $floor" -n bare "$wine $bare" \
  >"$results/hyperfine.txt"
python3 "$here/../startup/paired_runs.py" "$runs" "$results/rounds.tsv" \
  graylevel.exe="$wine $program" floor="$wine $floor" bare="$wine $bare"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/load.txt"

python3 - "$results" "$shipped" >"$results/summary.txt" <<'PY'
import json, os, statistics, sys
from pathlib import Path

results = Path(sys.argv[1])
median = statistics.median
names = ("graylevel.exe", "floor", "bare")
report = json.loads((results / "hyperfine.json").read_text())
block = {r["command"]: [t * 1000 for t in r["times"]] for r in report["results"]}
lines = (results / "rounds.tsv").read_text().splitlines()
columns = lines[0].split("\t")
rows = [dict(zip(columns, map(float, line.split("\t")))) for line in lines[1:]]
rounds = {name: [row[f"{name}_ms"] for row in rows] for name in names}
cpu = {name: [row[f"{name}_cpu_ms"] for row in rows] for name in names}


def verdict(ratio, target):
    return f"{ratio:.3f}  ({'within' if ratio <= target else 'MISSES'} the target of {target:.2f})"


print((results / "load.txt").read_text(), end="")
for name in names:
    print(f"{name:13}  hyperfine median {median(block[name]):6.1f} ms"
          f"   rounds median {median(rounds[name]):6.1f} ms  min {min(rounds[name]):6.1f} ms"
          f"   processor median {median(cpu[name]):6.1f} ms")
print("floor / bare (the manifest), rounds:        ",
      f"{median(f / b for f, b in zip(rounds['floor'], rounds['bare'])):.3f}")
for floor, target in (("floor", 1.10), ("bare", 1.15)):
    print(f"graylevel.exe / {floor:5}, hyperfine medians:  ",
          verdict(median(block["graylevel.exe"]) / median(block[floor]), target))
    print(f"graylevel.exe / {floor:5}, median round ratio: ",
          verdict(median(g / f for g, f in zip(rounds["graylevel.exe"], rounds[floor])), target))
for floor in ("floor", "bare"):
    print(f"graylevel.exe / {floor:5}, processor time, median round ratio: "
          f"{median(g / f for g, f in zip(cpu['graylevel.exe'], cpu[floor])):.3f}")
print(f"graylevel.exe size {os.path.getsize(sys.argv[2])} bytes")
PY
cat "$results/summary.txt"
