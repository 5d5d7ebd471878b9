#!/usr/bin/env bash
# Proves the suite steady under load: runs the GUI and end-to-end tests of the CI flavour
# (build-ci, labels gui and e2e) and the Windows build's end-to-end tests under Wine
# (build-windows, label e2e-wine) ROUNDS times (default 5) while two CPU-bound processes keep
# both cores busy, then prints one table: test, rounds, failures. Exits non-zero on any failure.
# Each round's CTest output stays in build-ci/steady/ for the failures' details.
#
#   bash scripts/steady.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [ROUNDS]   (a whole number of rounds, at least 1; default 5)" >&2
  exit 2
fi

# Both builds are incremental: up to date, they cost a second each.
bash scripts/build.sh ci
bash scripts/build.sh windows

logs=build-ci/steady
rm -rf "$logs"
mkdir -p "$logs"

load=()
stop_load() {
  local pid
  for pid in "${load[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  load=()
}
trap stop_load EXIT
# An interrupted run still goes through the EXIT trap, and so ends its load.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

for _ in 1 2; do
  (while :; do :; done) &
  load+=("$!")
done

# One CTest run of the tests labelled $3 in $2, its results as JUnit XML for the table.
run_tests() {
  local round=$1 dir=$2 labels=$3 name=$4
  echo "== round $round of $rounds: $name" >&2
  ctest --test-dir "$dir" -L "$labels" -j 2 --timeout 1800 --output-on-failure \
    --output-junit "$PWD/$logs/$name-$round.xml" >"$logs/$name-$round.log" 2>&1 || true
}

for round in $(seq 1 "$rounds"); do
  run_tests "$round" build-ci '^(gui|e2e)$' linux
  run_tests "$round" build-windows '^e2e-wine$' wine
done
stop_load

python3 - "$logs" "$rounds" <<'EOF'
import sys
import xml.etree.ElementTree as ElementTree
from collections import defaultdict
from pathlib import Path

logs, rounds = Path(sys.argv[1]), int(sys.argv[2])
runs, failures = defaultdict(int), defaultdict(list)
for report in sorted(logs.glob("*.xml")):
    suite, round_number = report.stem.rsplit("-", 1)
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        name = case.get("name")
        runs[name] += 1
        passed = case.get("status") == "run" and case.find("failure") is None \
            and case.find("error") is None
        if not passed:
            failures[name].append(f"{suite}-{round_number}.log")
# A test that ran in fewer rounds than asked (a round that could not list or start it) is a
# failure too.
expected = set(runs)
width = max(len(name) for name in expected) if expected else 4
print(f"{'test':<{width}}  rounds  failures")
for name in sorted(expected):
    missing = rounds - runs[name]
    failed = len(failures[name]) + max(missing, 0)
    print(f"{name:<{width}}  {runs[name]:>6}  {failed:>8}")
failed_tests = sorted(name for name in expected
                      if failures[name] or runs[name] != rounds)
if not expected:
    print("no test ran", file=sys.stderr)
    sys.exit(1)
if failed_tests:
    print(f"\n{len(failed_tests)} of {len(expected)} tests failed in some round; details in:",
          file=sys.stderr)
    for name in failed_tests:
        print(f"  {name}: {', '.join(failures[name]) or 'missing from some rounds'}",
              file=sys.stderr)
    sys.exit(1)
print(f"\nall {len(expected)} tests passed in each of {rounds} rounds under load")
EOF
