#!/usr/bin/env bash
# Installs what is missing, builds both programs and every test, and runs them all under Wine
# on a private Xvfb display and Wine prefix; beside that, builds the programs with clang and
# runs clang-tidy. Exit code non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
install_missing
on_private_display "$0" "$@"
# Unformatted code fails at once, before the build.
git -C "$ROOT" ls-files -z -co --exclude-standard -- '*.cpp' '*.h' |
    (cd "$ROOT" && xargs -0 clang-format --dry-run -Werror) ||
    { echo "Not formatted as .clang-format says: run clang-format -i on the files above" >&2; exit 1; }
trap stop_all EXIT
start_clang_check
build_all
start_wine
cd "$BUILD"
status=0
ctest --output-on-failure --timeout 300 "$@" || status=$?
finish_clang_check || status=1
exit $status
