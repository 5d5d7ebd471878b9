#!/usr/bin/env bash
# Start-up of graylevel.exe under Wine against a floor of bare Win32 showing the same window: the
# time from process start to the first painted frame, both programs in one Wine prefix on one
# Xvfb display under openbox, each ending right after its first paint. Wine's server is kept
# running between runs, so that no run pays for starting it.
#
#   bench/startup_windows/run.sh [build-dir]    default build-dir: build-windows (configured)
#
# Results go to <build-dir>/bench/startup_windows/results/: hyperfine.json and summary.txt.
# Target: graylevel.exe within 1.15 x the floor's time.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build-windows}
warmup=3
runs=${GRAYLEVEL_BENCH_RUNS:-20}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

cmake --build "$build" -j 2 --target graylevel graylevel_startup startup_floor >/dev/null
program=$(realpath "$build/bench/startup_windows/first-paint/graylevel.exe")
floor=$(realpath "$build/bench/startup_windows/startup_floor.exe")
shipped=$(realpath "$build/graylevel.exe")
results=$(realpath -m "$build/bench/startup_windows/results")
mkdir -p "$results"

work=$(mktemp -d)
pids=()
cleanup() {
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

wait_until() {
  local deadline=$((SECONDS + 10))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || { echo "run.sh: gave up waiting for: $*" >&2; exit 1; }
    sleep 0.05
  done
}

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 -dpi 96 \
  3>"$work/display" >/dev/null 2>"$work/xvfb.log" &
pids+=($!)
wait_until grep -q . "$work/display"
export DISPLAY=:$(head -n 1 "$work/display")
unset XAUTHORITY WAYLAND_DISPLAY
HOME=$work openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_until bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

export HOME=$work WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
"$wineserver" -p
cd "$work"

hyperfine --warmup "$warmup" --runs "$runs" --export-json "$results/hyperfine.json" \
  -n graylevel.exe "$wine $program" -n floor "$wine $floor" >"$results/hyperfine.txt"

python3 - "$results/hyperfine.json" "$shipped" >"$results/summary.txt" <<'PY'
import json, os, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
program, floor = results["graylevel.exe"], results["floor"]
ratio = program["median"] / floor["median"]
print(f"graylevel.exe median {program['median'] * 1000:.0f} ms, floor {floor['median'] * 1000:.0f} ms")
print(f"ratio {ratio:.3f} (target 1.15): {'met' if ratio <= 1.15 else 'NOT met'}")
print(f"graylevel.exe size {os.path.getsize(sys.argv[2])} bytes")
PY
cat "$results/summary.txt"
