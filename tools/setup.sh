# Sourced by run.sh and test.sh: installs what is missing, builds (also with clang and
# clang-tidy), and owns a private Wine prefix and Xvfb display for this build folder.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Another build folder (with its own dist/, prefix and display) may be named for side work.
BUILD="${TIDEWAKE_BUILD:-$ROOT/build}"
# The Debian packages it may install.
PACKAGES=(cmake ninja-build clang-format g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          mingw-w64-x86-64-dev googletest wine wine64 fonts-wine xvfb x11-utils xauth imagemagick
          wixl clang clang-tidy lld)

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

# The "clang" preset in $BUILD/clang: the programs built again by clang for the same target,
# without the tests, and clang-tidy over the product's code; a warning or finding fails it.
build_with_clang() {
    cmake --preset clang -S "$ROOT" -B "$BUILD/clang" -DDIST_DIR="$BUILD/clang/dist" >/dev/null
    cmake --build "$BUILD/clang"
}

# The same in the background at low priority, beside the gcc build and the tests; its output
# goes to $BUILD/clang.log, shown if it fails.
start_clang_check() {
    mkdir -p "$BUILD"
    # A process group of its own, so that stop_all can end all of it.
    set -m
    (renice -n 10 -p "$BASHPID" >/dev/null && build_with_clang) >"$BUILD/clang.log" 2>&1 &
    CLANG_JOB=$!
    set +m
}

finish_clang_check() {
    local rc=0
    wait "$CLANG_JOB" || rc=$?
    CLANG_JOB=
    [ $rc -eq 0 ] && return 0
    cat "$BUILD/clang.log" >&2
    echo "The clang build or clang-tidy failed (above; the log is $BUILD/clang.log)" >&2
    return $rc
}

# Private Wine prefix inside the build folder; never the user's own.
export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64

# on_private_display "$0" "$@" runs the calling script again on a display of its own: xvfb-run
# starts a private Xvfb (a free display number, an X authority of its own, no TCP) and stops it
# when the script ends. In that second run it returns at once.
on_private_display() {
    [ -n "${TIDEWAKE_PRIVATE_DISPLAY:-}" ] && return 0
    mkdir -p "$BUILD"
    TIDEWAKE_PRIVATE_DISPLAY=1 exec xvfb-run -a -e "$BUILD/xvfb.log" \
        -s "-screen 0 1920x1080x24" "$BASH" "$@"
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
    if [ -n "${CLANG_JOB:-}" ]; then
        kill -- -"$CLANG_JOB" 2>/dev/null || true
        wait "$CLANG_JOB" 2>/dev/null || true
    fi
}
