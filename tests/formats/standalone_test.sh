#!/usr/bin/env bash
# The standalone app starts on a display of its own with no sound card: after a few
# seconds it is still running with its window up (then it is stopped), or it has already
# exited cleanly. Death by a signal of its own, a non-zero exit or no window fails.
# Usage: standalone_test.sh APP
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

app=$1
need_tools Xvfb xwininfo
[ -x "$app" ] || die "no standalone app at $app (build the format targets first)"

# -displayfd lets the server pick a free display, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
children+=($!)
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || die "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$(head -n 1 "$scratch/display")"

# A home of its own: the app keeps its settings there.
mkdir -p "$scratch/home"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" "$app" >"$scratch/app.out" 2>"$scratch/app.err" &
app_pid=$!
children+=("$app_pid")

running=yes
for _ in $(seq 30); do
    sleep 0.1
    kill -0 "$app_pid" 2>/dev/null || { running=no; break; }
done

if [ "$running" = yes ]; then
    # Still up after ~3 s: its window must be on the display.
    window=""
    for _ in $(seq 100); do
        window=$(xwininfo -root -tree 2>/dev/null | grep -F '"Vornelle Filters"' || true)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window named \"Vornelle Filters\" on $DISPLAY"
    echo "window: $window"
fi

if kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid"
    wait "$app_pid"
    status=$?
    [ "$status" = 143 ] || fail "the app did not stop on SIGTERM as expected (status $status)"
else
    wait "$app_pid"
    status=$?
    if [ "$status" -gt 128 ]; then
        fail "the app died from signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))"
    elif [ "$status" != 0 ]; then
        fail "the app exited with status $status"
    fi
fi
unset 'children[1]'

echo "--- app stdout"; cat "$scratch/app.out"
echo "--- app stderr"; cat "$scratch/app.err"

finish
