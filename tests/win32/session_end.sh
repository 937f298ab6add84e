#!/usr/bin/env bash
# The Win32 window at the session's end, under Wine (`wineboot --end-session` sends the
# end-session messages to every window, as Windows does when the user logs off, and
# then ends each process still running with status 0). Each start-up box ends the
# program as its OK would, with the same exit status: "Hardware Not Present" (1),
# "already running" (1) and the missing D2XX driver's box (2); a running window
# closes as its close box would: the adapter closed (the emulator writes its dump
# then), status 0; and no copy holds the single-copy mutex afterwards. Runs on the X
# display of the caller, with xwininfo.
#   session_end.sh WINE UPDATER_EXE
set -u
wine=$1
updater=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The updater looks for ftd2xx.dll in its own folder first: a copy of it alone has none.
cp "$updater" "$dir/vantorelle-updater.exe"
updater=$dir/vantorelle-updater.exe
unset VANTORELLE_D2XX_LIBRARY
failures=0

# Waits up to twenty seconds for a top-level window whose name matches the extended
# regular expression `name`.
wait_for_window() {
    local name=$1 i
    for i in $(seq 200); do
        xwininfo -root -tree | grep -qE "$name" && return 0
        sleep 0.1
    done
    echo "FAIL: no window matching $name appeared"
    failures=$((failures + 1))
    return 1
}
# expect_status WHAT PID STATUS: the process ended (the session's end is over) with STATUS.
expect_status() {
    local what=$1 pid=$2 expected=$3 status
    if kill -0 "$pid" 2>/dev/null; then
        sleep 1
        kill -0 "$pid" 2>/dev/null && { echo "FAIL: $what still runs after the session's end"; kill -KILL "$pid"; }
    fi
    wait "$pid"
    status=$?
    if [ "$status" -eq "$expected" ]; then
        echo "ok: $what ended with status $status"
    else
        echo "FAIL: $what ended with status $status, expected $expected"
        failures=$((failures + 1))
    fi
}
# Wine's wineboot waits for every window's answer to each session's-end message. On a
# busy machine it at times never gets one of them, though every window of the program
# answers other messages then, and waits for ever behind its "Waiting for Program" box;
# a second session's end (which ends the first wineboot too) goes through. A window of
# the program that never answers holds both back, and the checks below fail.
end_session() {
    timeout 40 "$wine" wineboot --end-session >/dev/null 2>&1 && return
    echo "note: the session's end was not over in 40 s; sent again"
    timeout 40 "$wine" wineboot --end-session >/dev/null 2>&1
}

"$wine" "$updater" --emulate=adapter=none &
pid=$!
wait_for_window '"Hardware Not Present"' && end_session
expect_status "the \"Hardware Not Present\" box" $pid 1

# Without ftd2xx.dll (none in the copy's folder nor in the prefix).
"$wine" "$updater" &
pid=$!
wait_for_window '"Driver Not Present"' && end_session
expect_status "the missing driver's box" $pid 2

# A first copy's window, then a second copy's "already running" box: one session's end
# for both.
dump=$dir/first-copy.bin
"$wine" "$updater" "--emulate=dump=Z:${dump//\//\\}" &
first=$!
if wait_for_window 'Firmware Updater v[0-9]'; then
    "$wine" "$updater" --emulate &
    second=$!
    wait_for_window 'Firmware Updater"' && end_session
    expect_status "the \"already running\" box" $second 1
fi
expect_status "the first copy's window" $first 0
if [ -s "$dump" ]; then
    echo "ok: the first copy closed its adapter"
else
    echo "FAIL: the first copy was ended without closing its adapter (no dump)"
    failures=$((failures + 1))
fi
# No copy holds the single-copy mutex any more: the next one opens its window.
"$wine" "$updater" --emulate &
pid=$!
wait_for_window 'Firmware Updater v[0-9]' && end_session
expect_status "a copy started after the session's end" $pid 0
[ "$failures" -eq 0 ]
