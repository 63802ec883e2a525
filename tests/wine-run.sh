#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest. Output goes through files, not pipes:
# Wine's desktop process inherits the pipes of whoever started it and would hold them open.
# Line ends are made Unix so that test discovery reads clean names.
set -u
out=$(mktemp) err=$(mktemp)
wine "$@" >"$out" 2>"$err"
rc=$?
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
rm -f "$out" "$err"
exit $rc
