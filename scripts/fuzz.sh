#!/usr/bin/env bash
# Fuzzes the three readers of stored bytes with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (clang; the fuzz preset, built in build-fuzz/).
#
#   scripts/fuzz.sh smoke                    build, then about 60 s per target; fails on any finding
#   scripts/fuzz.sh long [seconds] [target…] build, then each target for long (default 1800 s),
#                                            one after the other, and print the figures
#   scripts/fuzz.sh build                    build only
#
# Targets: fuzz_form_stream, fuzz_picture_payload, fuzz_bmp_reader (default: all three).
# Environment: FUZZ_LOG_DIR (default build-fuzz/logs) for the libFuzzer logs. FUZZ_BIN_DIR runs
# the fuzzers (and the real stream in its seeds/) from a frozen copy of build-fuzz/ instead of
# building, so that a long run is not disturbed by the tree changing under it.
#
# The working corpus grows in build-fuzz/corpus/<target>/ and is never committed. A finding is
# written to build-fuzz/findings/<target>/; to keep it, copy it to fuzz/regressions/<target>/
# (fuzz_regression_tests replays that folder) and reproduce it with
#   build-fuzz/<target> fuzz/regressions/<target>/<file>
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-smoke}
build=build-fuzz
all_targets=(fuzz_form_stream fuzz_picture_payload fuzz_bmp_reader)

usage() {
  echo "usage: $0 smoke | long [seconds] [target...] | build" >&2
  exit 2
}

build_fuzzers() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j 2
}

# The large seeds are made from the build and the resources at run time, never kept in fuzz/:
# the program's real form stream, the source photograph, and the photograph as a picture payload
# (the form compiler writes both stored forms, so their layout is defined in one place).
generated_seeds() {
  local dir=$build/generated-seeds picture=resources/flower-100x100.bmp
  mkdir -p "$dir"/{fuzz_form_stream,fuzz_picture_payload,fuzz_bmp_reader}
  cp "${FUZZ_BIN_DIR:-$build}/seeds/TFORM1.bin" "$dir/fuzz_form_stream/real-TFORM1.tform"
  cp "$picture" "$dir/fuzz_bmp_reader/real-flower-100x100.bmp"
  cp "${FUZZ_BIN_DIR:-$build}/seeds/flower-100x100.payload" \
    "$dir/fuzz_picture_payload/real-flower-100x100.payload"
}

dictionary_for() {
  local target=$1 dict=$build/dictionaries/$1.dict
  mkdir -p "$build/dictionaries"
  case "$target" in
    fuzz_form_stream) cat fuzz/dictionaries/form_stream.dict fuzz/dictionaries/bitmap.dict >"$dict" ;;
    *) cp fuzz/dictionaries/bitmap.dict "$dict" ;;
  esac
  echo "$dict"
}

# Runs one target for $2 seconds; the status is libFuzzer's, non-zero on any finding.
run_target() {
  local target=$1 seconds=$2 log=$3
  local bin=${FUZZ_BIN_DIR:-$build}/$target
  local corpus=$build/corpus/$target findings=$build/findings/$target
  # Kept regressions seed the run too, so a fault coming back fails it at once.
  local seeds=("fuzz/seeds/$target" "$build/generated-seeds/$target")
  [ ! -d "fuzz/regressions/$target" ] || seeds+=("fuzz/regressions/$target")
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds} s, log $log"
  "$bin" "$corpus" "${seeds[@]}" \
    -dict="$(dictionary_for "$target")" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1
}

# The figures of one finished run, from libFuzzer's final lines.
summarise() {
  local target=$1 log=$2 status=$3
  local last runs eps cov ft corp
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  eps=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
  printf '%-22s runs %-10s exec/s %-7s cov %-5s ft %-6s corpus %-12s findings %s\n' \
    "$target" "${runs:-?}" "${eps:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
    "$( ((status == 0)) && echo none || echo "yes (status $status, see $log)")"
}

fuzz_targets() {
  local seconds=$1
  shift
  local targets=("$@") log_dir=${FUZZ_LOG_DIR:-$build/logs} failed=0 status summary=()
  mkdir -p "$log_dir"
  generated_seeds
  for target in "${targets[@]}"; do
    local log
    log=$log_dir/$target-$(date +%Y%m%d-%H%M%S).log
    status=0
    run_target "$target" "$seconds" "$log" || status=$?
    ((status == 0)) || failed=1
    summary+=("$(summarise "$target" "$log" "$status")")
    ((status == 0)) || tail -n 40 "$log" >&2
  done
  echo "== figures ($(date -u +%Y-%m-%dT%H:%MZ))"
  printf '%s\n' "${summary[@]}"
  return "$failed"
}

case "$mode" in
  build)
    build_fuzzers
    ;;
  smoke)
    [ $# -le 1 ] || usage
    build_fuzzers
    ctest --test-dir "$build" --output-on-failure
    fuzz_targets 60 "${all_targets[@]}"
    ;;
  long)
    seconds=${2:-1800}
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    targets=("${@:3}")
    [ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
    for target in "${targets[@]}"; do
      [[ " ${all_targets[*]} " == *" $target "* ]] || usage
    done
    [ -n "${FUZZ_BIN_DIR:-}" ] || build_fuzzers
    fuzz_targets "$seconds" "${targets[@]}"
    ;;
  *)
    usage
    ;;
esac
