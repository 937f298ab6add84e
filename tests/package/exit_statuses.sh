#!/usr/bin/env bash
# The exit statuses vantorelle-cli --help lists must be the ones the command-line
# document's table and the man page list, so that none is added in one place only.
#   exit_statuses.sh CLI COMMAND_LINE_MD MAN_SOURCE
set -u
cli=$1 document=$2 page=$3

numbers() { grep -oE '[0-9]+' | sort -n | uniq | tr '\n' ' '; }

# --help: the indented lines under "Exit status:", each starting with its statuses.
from_help=$("$cli" --help | awk '/^Exit status:/ { on = 1; next } on && /^[^ ]/ { on = 0 }
    on && /^  [0-9]/ { sub(/^  /, ""); sub(/  .*/, ""); print }' | numbers)
# The document: the first column of the table under "## Exit statuses".
from_document=$(awk '/^## Exit statuses/ { on = 1; next } on && /^## / { on = 0 }
    on && /^\| [0-9]/ { split($0, cells, "|"); print cells[2] }' "$document" | numbers)
# The man page: the bold numbers that open an entry under "# EXIT STATUS".
from_page=$(awk '/^# EXIT STATUS/ { on = 1; next } on && /^# / { on = 0 }
    on && /^\*[0-9]+\*/ { print }' "$page" | numbers)

echo "--help:   $from_help"
echo "document: $from_document"
echo "man page: $from_page"
if [ -z "$from_help" ] || [ "$from_help" != "$from_document" ] || [ "$from_help" != "$from_page" ]; then
    echo "FAIL: the three lists of exit statuses differ"
    exit 1
fi
