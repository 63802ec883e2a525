#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest. Output goes through files, not pipes:
# Wine's desktop process inherits the pipes of whoever started it and would hold them open.
# Line ends are made Unix so that test discovery reads clean names.
set -u
out=$(mktemp) err=$(mktemp)
# Wine's server for the prefix listens on a socket named after the prefix's device and inode.
id=$(stat -c '%d %i' "${WINEPREFIX:-$HOME/.wine}" | { read -r d i; printf '%x-%x' "$d" "$i"; })
serverBefore="not running"
for socket in /tmp/.wine-"$(id -u)"/server-"$id"/socket /tmp/wine-*/server-"$id"/socket; do
    [ -S "$socket" ] && serverBefore="running"
done
start=$(date +%s%N)
# Wine's own errors (a DLL not loaded, a server gone) show; its fixme notes do not.
# Wine maps its shared user data at a fixed address as it starts; with the address space laid
# out at random, something else is now and then there first, and the program ends at once with
# "failed to map the shared user data". A fixed layout keeps that address free.
WINEDEBUG=-all,err+all setarch "$(uname -m)" -R wine "$@" >"$out" 2>"$err"
rc=$?
ms=$((($(date +%s%N) - start) / 1000000))
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
# A program that fails without a word was most likely never started by Wine: say how it ended,
# so that such a run can be told from a failing test.
if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
    how="exit code $rc"
    [ "$rc" -gt 128 ] && how="$how (signal $((rc - 128)))"
    words="Wine wrote no errors"
    [ -s "$err" ] && words="Wine's error output is above"
    printf 'wine-run: %s ended with %s after %d.%03d s without output; the wineserver was %s\n' \
        "${1##*/}" "$how" $((ms / 1000)) $((ms % 1000)) "$serverBefore" >&2
    printf 'wine-run: at the start; %s\n' "$words" >&2
fi
rm -f "$out" "$err"
exit $rc
