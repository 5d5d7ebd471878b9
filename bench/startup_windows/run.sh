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
here=$(realpath bench/startup_windows)

build=${1:-build-windows}
warmup=3
runs=${GRAYLEVEL_BENCH_RUNS:-20}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# The runs happen on a private X display under openbox, the end-to-end tests' own
# (tests/e2e/on_x_display.py), in which this script starts once more with --on-display.
if [[ ${2:-} != --on-display ]]; then
  cmake --build "$build" -j 2 --target graylevel graylevel_startup startup_floor >/dev/null
  exec python3 tests/e2e/on_x_display.py bash "$here/run.sh" "$build" --on-display
fi

program=$(realpath "$build/bench/startup_windows/first-paint/graylevel.exe")
floor=$(realpath "$build/bench/startup_windows/startup_floor.exe")
shipped=$(realpath "$build/graylevel.exe")
results=$(realpath -m "$build/bench/startup_windows/results")
mkdir -p "$results"

work=$(mktemp -d)
cleanup() {
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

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
