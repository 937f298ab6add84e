#!/usr/bin/env bash
# The window's two start-up boxes end the program, as their OK would, within a second
# of SIGTERM, SIGHUP or SIGINT: "Hardware Not Present" (no adapter) and "already
# running" (a second copy). Runs the built updater on a virtual X display.
#   startup_box_signals.sh UPDATER
# Exit status 77: skipped (no xvfb-run or xwininfo).
set -u
updater=$1
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
    echo "SKIP: needs xvfb-run (xvfb) and xwininfo (x11-utils)"
    exit 77
fi
# -noreset: without it the server resets whenever its last client leaves (each
# xwininfo below), and a program connecting during that reset fails to start.
if [ -z "${VT_ON_XVFB:-}" ]; then
    VT_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24 -noreset" bash "$0" "$@"
fi
# Background jobs keep SIGINT: without job control bash would start them ignoring it.
set -m
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# Waits up to ten seconds for `count` top-level windows whose name matches the
# extended regular expression `name`.
wait_for_windows() {
    local name=$1 count=$2 i
    for i in $(seq 100); do
        [ "$(xwininfo -root -tree | grep -cE "$name")" -ge "$count" ] && return 0
        sleep 0.1
    done
    echo "FAIL: no window matching $name appeared"
    return 1
}

# True when process `pid` has ended within a second.
ends_within_a_second() {
    local pid=$1 i
    for i in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    return 1
}

failures=0
check() {  # check BOX SIGNAL PID
    local box=$1 signal=$2 pid=$3
    kill -s "$signal" "$pid"
    if ends_within_a_second "$pid"; then
        echo "ok: $box box ended by SIG$signal"
    else
        echo "FAIL: the $box box ignored SIG$signal for a second"
        kill -KILL "$pid" 2>/dev/null
        failures=$((failures + 1))
    fi
    wait "$pid" 2>/dev/null
}

for signal in TERM HUP INT; do
    "$updater" --emulate=adapter=none &
    pid=$!
    wait_for_windows '"Hardware Not Present"' 1 || { failures=$((failures + 1)); kill -KILL $pid; continue; }
    check "Hardware Not Present" $signal $pid
done

# The first copy shows its window (caption with the version); a second one shows the
# box titled with the application's title alone.
"$updater" --emulate &
first=$!
if wait_for_windows 'Firmware Updater v[0-9]' 1; then
    for signal in TERM HUP INT; do
        "$updater" --emulate &
        pid=$!
        wait_for_windows 'Firmware Updater"' 1 || { failures=$((failures + 1)); kill -KILL $pid; continue; }
        check "already running" $signal $pid
    done
else
    failures=$((failures + 1))
fi
kill -TERM $first
ends_within_a_second $first || { echo "FAIL: the first copy's window ignored SIGTERM"; failures=$((failures + 1)); }
wait $first 2>/dev/null
[ "$failures" -eq 0 ]
