#!/usr/bin/env bash
# Builds build/Tidewake-<version>.zip (the install rules through CPack: dist/ with the user guide)
# beside the Windows Installer package that the build makes, build/Tidewake-<version>.msi.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing
build_all
cmake --build "$BUILD" --target package >/dev/null
echo "$BUILD/Tidewake-$TIDEWAKE_VERSION.zip"
echo "$BUILD/Tidewake-$TIDEWAKE_VERSION.msi"
