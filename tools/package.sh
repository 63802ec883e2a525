#!/usr/bin/env bash
# Builds and packs dist/ with the user guide into build/Tidewake-<version>.zip, beside the
# Windows Installer package that the build makes, build/Tidewake-<version>.msi. The version is
# the project's one version number, the one the version block is made from.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing
build_all
name="Tidewake-$TIDEWAKE_VERSION"
stage="$BUILD/package/$name"
rm -rf "$BUILD/package" && mkdir -p "$stage"
cp -r "$TIDEWAKE_DIST"/. "$stage/"
cp "$ROOT/docs/USER-GUIDE.txt" "$stage/"
(cd "$BUILD/package" && cmake -E tar cf "$BUILD/$name.zip" --format=zip "$name")
echo "$BUILD/$name.zip"
echo "$BUILD/$name.msi"
