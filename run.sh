#!/usr/bin/env bash
# Installs what is missing, builds, and starts the controller under Wine from a staged copy
# of dist/ with the stand-in agent in its data folder. Without a display it uses a private
# Xvfb, saves a screenshot of the running window and prints where.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
install_missing
build_all
trap stop_all EXIT
headless=0
[ -z "${DISPLAY:-}" ] && headless=1
start_display
start_wine
STAGE="$BUILD/stage"
rm -rf "$STAGE" && cp -r "$TIDEWAKE_DIST" "$STAGE"
cp "$BUILD"/agent/stage/* "$STAGE/data/"
if [ "$headless" = 1 ]; then
    wine "$STAGE/Tidewake.exe" >"$BUILD/run.log" 2>&1 &
    sleep 6
    shot="$BUILD/screenshots/run.png"
    mkdir -p "$(dirname "$shot")"
    import -window root "$shot"
    echo "Screenshot of the running controller: $shot"
else
    wine "$STAGE/Tidewake.exe"
fi
