#!/usr/bin/env bash
# How fast the stopper ends the agent, against a program that does nothing, under Wine on a
# private display and prefix. Usage: bench/stopper.sh [runs]   (TIDEWAKE_BUILD picks the build)
set -euo pipefail
source "$(dirname "$0")/../tools/setup.sh"
install_missing
# Only what is measured, so a half-done change elsewhere does not stop the benchmark.
[ -f "$BUILD/build.ninja" ] || build_all
log="$BUILD/bench-build.log"
cmake --build "$BUILD" --target anhalten agent_stage bench_nothing bench_measure >"$log" 2>&1 ||
    { cat "$log"; exit 1; }
trap stop_all EXIT
TIDEWAKE_OWN_DISPLAY=1 start_display
start_wine
dist=$(sed -n 's/^DIST_DIR:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
out="$BUILD/bench/stopper.txt"
# Output through a file: Wine's desktop process would hold a pipe open.
wine "$BUILD/bench/bench_measure.exe" "$(winepath -w "$dist/data/anhalten.exe")" \
    "$(winepath -w "$BUILD/bench/bench_nothing.exe")" \
    "$(winepath -w "$BUILD/agent/stage")" "${1:-9}" >"$out" 2>&1 || { tr -d '\r' <"$out"; exit 1; }
tr -d '\r' <"$out"
