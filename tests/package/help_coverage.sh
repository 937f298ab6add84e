#!/usr/bin/env bash
# Every command and option a program's --help lists must be in its man page source
# and be offered by Tab completion, so that a new option cannot be left out of them;
# after each command, completion offers the options that command's own help lists.
#   help_coverage.sh COMPLETION_SCRIPT MAN_SOURCE_DIR PROGRAM...
set -u
completion=$1 man_dir=$2
shift 2
. "$completion"
. "$(dirname "$0")/complete-line.sh"

# "command NAME" and "option NAME" for each entry of the Commands: and Options:
# sections of a usage text (entries are indented by two blanks; their descriptions
# and continuation lines further).
help_entries() {
    awk '
        /^[A-Z][A-Za-z ]*:$/ { section = $0; next }
        /^  [^ ]/ {
            if (section == "Commands:") print "command", $1
            if (section == "Options:")
                for (i = 1; i <= NF && $i ~ /^-/; i++) {
                    name = $i
                    sub(/,$/, "", name)
                    sub(/\[?=.*/, "", name)
                    print "option", name
                }
        }'
}

failures=0
for program in "$@"; do
    name=$(basename "$program")
    page="$man_dir/$name.1.scd"
    entries=$("$program" --help | help_entries)
    if ! grep -q '^option ' <<<"$entries"; then
        echo "FAIL: no option found in '$name --help'; has its layout changed?"
        failures=$((failures + 1))
        continue
    fi
    while read -r kind entry; do
        # The man page sets commands and options in bold: *--json*.
        if ! grep -qF -- "*$entry*" "$page"; then
            echo "FAIL: $name: $kind $entry is not in $(basename "$page")"
            failures=$((failures + 1))
        fi
        if ! complete_line "$name $entry" | grep -qxF -- "$entry"; then
            echo "FAIL: $name: $kind $entry is not offered by Tab completion"
            failures=$((failures + 1))
        fi
    done <<<"$entries"
    # Each command is offered after it exactly the options its own help lists (the
    # option table's word), besides -h, --help and --.
    while read -r kind command; do
        [ "$kind" = command ] && [ "$command" != help ] || continue
        listed=$("$program" "$command" --help | help_entries | awk '$1 == "option" { print $2 }' | LC_ALL=C sort -u)
        offered=$(complete_line "$name $command -" | sed 's/=$//' | grep -vxE -- '-h|--help|--' | LC_ALL=C sort -u)
        if [ "$listed" != "$offered" ]; then
            echo "FAIL: $name $command: its help lists: $(echo $listed); Tab completion offers: $(echo $offered)"
            failures=$((failures + 1))
        fi
    done <<<"$entries"
    echo "$name: $(grep -c '^command ' <<<"$entries") commands, $(grep -c '^option ' <<<"$entries") options checked"
done
[ $failures -eq 0 ]
