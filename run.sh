#!/usr/bin/env bash
# Installs what is missing, builds, and starts the controller under Wine from a staged copy
# of dist/ with the stand-in agent in its data folder. Without a display it uses a private
# Xvfb, saves a screenshot of the running window and prints where.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
install_missing
[ -z "${DISPLAY:-}" ] && on_private_display "$0" "$@"
headless=${TIDEWAKE_PRIVATE_DISPLAY:-0}
build_all
trap stop_all EXIT
start_wine
STAGE="$BUILD/stage"
rm -rf "$STAGE" && cp -r "$TIDEWAKE_DIST" "$STAGE"
cp "$BUILD"/agent/stage/* "$STAGE/data/"
# The stand-in also plays the disk, answering 5 seconds after its start, and the controller
# asks it: the boot wait ends when the disk answers, as with a real one.
printf '\n[StandIn]\nListenPort=44545\nBootSeconds=5\n' >>"$STAGE/data/nasexo.ini"
printf '[LinkStation]\r\nHost=127.0.0.1\r\nPort=44545\r\n' >"$STAGE/data/TidewakeSettings.ini"
# The controller deploys nasexo.ini only where none is yet, and this prefix outlives the run:
# the agent folder of an earlier run goes, so that this run's INI is the one used.
appData=$(wine cmd /c 'echo %AppData%' 2>/dev/null | tr -d '\r') || true
if [ -n "$appData" ]; then
    agentFolder=$(realpath -m "$(winepath -u "$appData\\Tidewake" 2>/dev/null)" 2>/dev/null) || true
    case "$agentFolder" in "$(realpath "$WINEPREFIX")"/?*) rm -rf "$agentFolder" ;; esac
fi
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
