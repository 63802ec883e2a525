#!/usr/bin/env bash
# Installs what is missing, builds both programs and every test, and runs them all under Wine
# on a private Xvfb display and Wine prefix. Exit code non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
install_missing
# Unformatted code fails at once, before the build.
git -C "$ROOT" ls-files -z -co --exclude-standard -- '*.cpp' '*.h' |
    (cd "$ROOT" && xargs -0 clang-format --dry-run -Werror) ||
    { echo "Not formatted as .clang-format says: run clang-format -i on the files above" >&2; exit 1; }
build_all
trap stop_all EXIT
TIDEWAKE_OWN_DISPLAY=1 start_display
start_wine
cd "$BUILD"
ctest --output-on-failure --timeout 300 "$@"
