# Sourced by run.sh and test.sh: installs what is missing, builds, and owns a private
# Wine prefix and Xvfb display for this build folder.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Another build folder (with its own dist/, prefix and display) may be named for side work.
BUILD="${TIDEWAKE_BUILD:-$ROOT/build}"
# The Debian packages it may install.
PACKAGES=(cmake ninja-build clang-format g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          mingw-w64-x86-64-dev googletest wine wine64 fonts-wine xvfb x11-utils xauth imagemagick
          wixl)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_all() {
    if [ "$BUILD" = "$ROOT/build" ]; then
        cmake --preset mingw -S "$ROOT" >/dev/null
    else
        cmake --preset mingw -S "$ROOT" -B "$BUILD" -DDIST_DIR="$BUILD/dist" >/dev/null
    fi
    cmake --build "$BUILD"
    # The version and the folder of the shipped programs, as the build has them.
    source "$BUILD/build-info.sh"
}

# Private Wine prefix inside the build folder; never the user's own.
export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64

start_display() {
    if [ -n "${DISPLAY:-}" ] && [ "${TIDEWAKE_OWN_DISPLAY:-0}" = 0 ]; then return 0; fi
    mkdir -p "$BUILD"
    local numberFile="$BUILD/xvfb.display"
    rm -f "$numberFile"
    # Xvfb picks a free display itself and writes its number.
    Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$numberFile" >"$BUILD/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        if [ -s "$numberFile" ]; then
            export DISPLAY=":$(head -n1 "$numberFile")"
            return 0
        fi
        sleep 0.1
    done
    echo "Xvfb did not start" >&2
    return 1
}

start_wine() {
    mkdir -p "$BUILD"
    if [ ! -f "$WINEPREFIX/.tidewake-ready" ]; then
        echo "Creating the private Wine prefix $WINEPREFIX (once)"
        rm -rf "$WINEPREFIX"
        WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$BUILD/wineboot.log" 2>&1
        # Every program runs inside one virtual desktop: it draws frames and handles focus
        # without a window manager. A crashing test must not wait on a crash dialog.
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1920x1080 /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.tidewake-ready"
    fi
    # Debian's Wine does not load the Tahoma of fonts-wine from its data folder, and without
    # it every label falls back to a much wider font; the prefix's own font folder is read.
    # Marlett draws the title-bar buttons, which show as letters without it.
    cp -n /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/marlett.ttf \
        "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # One server for the whole run, so no wine call pays the start-up again.
    wineserver -p >/dev/null 2>&1
}

stop_all() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
}
