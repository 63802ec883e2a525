#!/usr/bin/env bash
# Takes the README's pictures anew: runs the journeys, which keep a picture of the window at each
# of their moments, and copies the ones the README shows into docs/pictures.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="${TIDEWAKE_BUILD:-$ROOT/build}"
rm -rf "$BUILD/screenshots"
TIDEWAKE_BUILD="$BUILD" "$ROOT/test.sh" -R '^Journey\.'
mkdir -p "$ROOT/docs/pictures"
# journey picture : README picture
for pair in first-start-powered-off:powered-off power-cycle-booting:booting \
            restart-powered-on:powered-on power-cycle-shutting-down:shutting-down \
            restart-close-notice:close-notice path-dialog:path-dialog scaled-150:scaled-150; do
    cp "$BUILD/screenshots/${pair%%:*}.png" "$ROOT/docs/pictures/${pair#*:}.png"
done
echo "Pictures in $ROOT/docs/pictures"
