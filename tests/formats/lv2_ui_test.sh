#!/usr/bin/env bash
# The plug-in's LV2 window in a host on a display of our own: runs lv2_ui_roundtrip (an
# in-process LV2 host that embeds the UI, turns its knobs with the X server's test
# extension and reads them back from the window) on a private Xvfb, and stops it after.
# Usage: lv2_ui_test.sh PROGRAM [GTEST ARGUMENTS...]
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

program=$1
shift
need_tools Xvfb
[ -x "$program" ] || die "no test program at $program (build it first)"

# XTEST, which the program moves the pointer with, is on in Xvfb unless turned off.
start_xvfb

# A home of its own, so that no settings or fonts cache from the user's take part.
home="$scratch/home"
mkdir -p "$home"

DISPLAY=$display HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" "$program" "$@"
status=$?
if [ "$status" -gt 128 ]; then
    fail "$program died from signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))"
elif [ "$status" != 0 ]; then
    fail "$program exited with status $status"
fi

kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb on $display ended while the test ran: $(cat "$scratch/xvfb.log")"
finish
