#!/usr/bin/env bash
# Start-up of graylevel against a floor of plain Qt Widgets showing the same window: the time from
# process start to the first painted frame (hyperfine) and the peak resident memory (GNU time),
# both programs on one Xvfb display under openbox, ending right after their first paint.
#
#   bench/startup/run.sh [build-dir]       default build-dir: build (configured already)
#
# Results go to <build-dir>/bench/startup/results/: hyperfine.json, peak-rss.tsv, summary.txt.
# Targets: graylevel within 1.15 x the floor's time and 1.10 x its memory (medians).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
warmup=3
runs=30

cmake --build "$build" -j 2 --target graylevel_startup startup_floor >/dev/null
program=$(realpath "$build/bench/startup/first-paint/graylevel")
floor=$(realpath "$build/bench/startup/startup_floor")
results=$(realpath -m "$build/bench/startup/results")
mkdir -p "$results"

work=$(mktemp -d)
pids=()
cleanup() {
  # Only the processes started here, newest first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Polls "$@" until it succeeds, for at most 10 s.
wait_until() {
  local deadline=$((SECONDS + 10))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || { echo "run.sh: gave up waiting for: $*" >&2; exit 1; }
    sleep 0.05
  done
}

# One display for every run. -noreset: a run ending must not make the server start over under
# the next one.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 -dpi 96 \
  3>"$work/display" >/dev/null 2>"$work/xvfb.log" &
pids+=($!)
wait_until grep -q . "$work/display"
export DISPLAY=:$(head -n 1 "$work/display")
unset XAUTHORITY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
HOME=$work openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_until bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
# Neither program writes anything on the way up; they start where nothing else lives.
cd "$work"

# A program that never paints would hold hyperfine for ever; each must end, and end well, once.
for executable in "$program" "$floor"; do
  timeout 20 "$executable" ||
    { echo "run.sh: $executable did not end well after its first paint" >&2; exit 1; }
done

echo "== time to first paint: hyperfine, $warmup warm-up and $runs measured runs each" \
  "(Xvfb $DISPLAY, openbox)"
hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$results/hyperfine.json" \
  -n graylevel "$program" -n floor "$floor"

echo "== peak resident memory: /usr/bin/time, $runs runs each, alternating"
printf 'run\tgraylevel_kib\tfloor_kib\n' >"$results/peak-rss.tsv"
for ((run = 1; run <= runs; run++)); do
  /usr/bin/time -f %M -o program.rss "$program"
  /usr/bin/time -f %M -o floor.rss "$floor"
  printf '%d\t%s\t%s\n' "$run" "$(<program.rss)" "$(<floor.rss)" >>"$results/peak-rss.tsv"
done

python3 - "$results" <<'EOF' | tee "$results/summary.txt"
import json, statistics, sys
from pathlib import Path

results = Path(sys.argv[1])
report = json.loads((results / "hyperfine.json").read_text())
times = {r["command"]: r["times"] for r in report["results"]}
rows = [line.split("\t") for line in (results / "peak-rss.tsv").read_text().splitlines()[1:]]
rss = {"graylevel": [int(r[1]) for r in rows], "floor": [int(r[2]) for r in rows]}

def ms(values):
    median, mean = statistics.median(values) * 1000, statistics.mean(values) * 1000
    spread = statistics.stdev(values) * 1000
    return (f"median {median:6.1f} ms  mean {mean:6.1f} ± {spread:4.1f} ms"
            f"  min {min(values) * 1000:6.1f} ms")

def kib(values):
    median = statistics.median(values)
    return f"median {median:7.0f} KiB  min {min(values)} KiB  max {max(values)} KiB"

print("== summary")
for name in ("graylevel", "floor"):
    print(f"{name:9}  time: {ms(times[name])}")
    print(f"{name:9}  peak: {kib(rss[name])}")
for what, values, target in (("time", times, 1.15), ("peak memory", rss, 1.10)):
    ratio = statistics.median(values["graylevel"]) / statistics.median(values["floor"])
    verdict = "within" if ratio <= target else "MISSES"
    print(f"{what:11} graylevel / floor = {ratio:.3f}  ({verdict} the target of {target:.2f})")
EOF
