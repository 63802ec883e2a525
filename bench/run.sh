#!/usr/bin/env bash
# Whole-process benchmarks under Wine on a private display and prefix, each against a baseline
# measured in the same run: the controller's start-up and peak memory, the stopper, and the
# size and imports of both programs. Prints one table.
# Usage: bench/run.sh [runs]   (TIDEWAKE_BUILD picks the build)
set -euo pipefail
source "$(dirname "$0")/../tools/setup.sh"
install_missing
on_private_display "$0" "$@"
# Only what is measured, so a half-done change elsewhere does not stop the benchmark.
[ -f "$BUILD/build.ninja" ] || build_all
source "$BUILD/build-info.sh"
log="$BUILD/bench-build.log"
cmake --build "$BUILD" --target Tidewake anhalten agent_stage bench_nothing bench_window \
    bench_measure >"$log" 2>&1 || { cat "$log"; exit 1; }
trap stop_all EXIT
start_wine
out="$BUILD/bench/results.txt"
# Output through a file: Wine's desktop process would hold a pipe open.
wine "$BUILD/bench/bench_measure.exe" "$(winepath -w "$TIDEWAKE_DIST")" \
    "$(winepath -w "$BUILD/agent/stage")" "${1:-9}" >"$out" 2>&1 || { tr -d '\r' <"$out"; exit 1; }
tr -d '\r' <"$out"
