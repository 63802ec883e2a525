#!/usr/bin/env bash
# Builds and packs dist/ with the user guide into build/Tidewake-<version>.zip. The version is
# the project's one version number, the one the version block is made from.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing
build_all
version=$(sed -n 's/^project(Tidewake VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
name="Tidewake-$version"
stage="$BUILD/package/$name"
rm -rf "$BUILD/package" && mkdir -p "$stage"
cp -r "$DIST_OUT"/. "$stage/"
cp "$ROOT/docs/USER-GUIDE.txt" "$stage/"
(cd "$BUILD/package" && cmake -E tar cf "$BUILD/$name.zip" --format=zip "$name")
echo "$BUILD/$name.zip"
