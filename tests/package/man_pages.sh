#!/usr/bin/env bash
# The built man pages render without a single groff warning, give man's index a
# NAME line, and carry every shared section they include.
#   man_pages.sh MAN_BUILD_DIR PAGE...
set -u
dir=$1
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for page in "$@"; do
    roff="$dir/$page"
    [ -s "$roff" ] && [ -s "$roff.gz" ] || { fail "$page was not built"; continue; }
    warnings=$(LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$roff" 2>&1)
    [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
    warnings=$(MANWIDTH=80 man --warnings -l "$roff.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: man warns: $warnings"
    whatis=$(lexgrog "$roff.gz" 2>&1) || fail "$page: no NAME line for the index: $whatis"
    grep -q "${page%.1} - " <<<"$whatis" || fail "$page: NAME line is '$whatis'"
    leftover=$(zcat "$roff.gz" | grep -o '%[A-Z-]*%')
    [ -z "$leftover" ] || fail "$page: shared section not filled in: $leftover"
    text=$(MANWIDTH=80 man -l "$roff.gz" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EMULATED SET-UPS" "EXIT STATUS" ENVIRONMENT FILES; do
        grep -qx "$section" <<<"$text" || fail "$page: no $section section"
    done
done
[ $failures -eq 0 ] && echo "$# pages render cleanly"
[ $failures -eq 0 ]
