#!/usr/bin/env bash
# The Markdown documents point nowhere that is not there and show no command the
# programs would refuse:
#  - every relative link and picture ([text](path), ![alt](path#anchor), [ref]: path)
#    names a file or folder that exists, and its #anchor a heading of that file;
#  - every command of the programs shown in a code block or an inline code span
#    (vantorelle-cli ..., vantorelle-updater ..., also with a folder or .exe) names
#    only options the program's own --help lists, and a command of it when its first
#    word is one.
#   doc_check.sh ROOT PROGRAM...
#   doc_check.sh --installed BUILD_DIR PROGRAM...
# ROOT is searched for *.md, leaving out build folders, .git and this test's own
# fixture of faulty documents. With --installed the documents are checked where
# `cmake --install` puts them (usr/share/doc/vantorelle-updater), so that a link to a
# file that is not installed with them is found too.
set -u
if [ "$1" = --installed ]; then
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    cmake --install "$2" --prefix "$stage/usr" >/dev/null || exit 1
    root=$stage/usr/share/doc/vantorelle-updater
    [ -d "$root" ] || { echo "FAIL: nothing installed in $root"; exit 1; }
    shift 2
else
    root=$1
    shift
fi

# The "Commands:" or "Options:" entries of a usage text, one name a line.
help_names() {
    awk -v want="$1" '
        /^[A-Z][A-Za-z ]*:$/ { section = $0; next }
        /^  [^ ]/ && section == want {
            if (want == "Commands:") { print $1; next }
            for (i = 1; i <= NF && $i ~ /^-/; i++) {
                name = $i
                sub(/,$/, "", name)
                sub(/\[?=.*/, "", name)
                print name
            }
        }'
}

declare -A options commands
for program in "$@"; do
    name=$(basename "$program" .exe)
    usage=$("$program" --help)
    options[$name]=" $(help_names Options: <<<"$usage" | tr '\n' ' ')"
    commands[$name]=" $(help_names Commands: <<<"$usage" | tr '\n' ' ')"
    if [ "${options[$name]}" = " " ]; then
        echo "FAIL: no option found in '$name --help'; has its layout changed?"
        exit 1
    fi
done

# One record per link, heading and shown command of a Markdown file, tab-separated:
#   link LINE TARGET | heading ANCHOR | command LINE TEXT
# Code blocks are fenced (```) or indented by four blanks after a blank line; links
# are looked for outside code, commands inside it and in inline code spans.
scan() {
    awk '
        function anchor(text) {
            text = tolower(text)
            gsub(/[^a-z0-9 _-]/, "", text)
            gsub(/ /, "-", text)
            return text
        }
        function commands_in(text,    span) {
            if (text ~ /^[ \t]*(\$ |sudo )?[^ ]*vantorelle-(cli|updater)(\.exe)?( |$)/) print "command\t" NR "\t" text
        }
        /^[ \t]*```/ { fenced = !fenced; next }
        fenced { commands_in($0); next }
        /^(    |\t)/ && (previous_blank || in_code) { in_code = 1; commands_in($0); previous_blank = 0; next }
        {
            in_code = 0
            previous_blank = ($0 ~ /^[ \t]*$/)
            line = $0
            while (match(line, /`[^`]+`/)) {
                commands_in(substr(line, RSTART + 1, RLENGTH - 2))
                line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
            }
            if (line ~ /^#+ /) { sub(/^#+ +/, "", line); print "heading\t" anchor(line); next }
            if (match(line, /^ *\[[^]]+\]: +[^ ]+/)) {
                target = line
                sub(/^ *\[[^]]+\]: +/, "", target)
                sub(/ .*/, "", target)
                print "link\t" NR "\t" target
            }
            while (match(line, /\]\([^)]+\)/)) {
                target = substr(line, RSTART + 2, RLENGTH - 3)
                sub(/ .*/, "", target)
                print "link\t" NR "\t" target
                line = substr(line, RSTART + RLENGTH)
            }
        }' "$1"
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

check_link() {
    local file=$1 line=$2 target=$3 path anchor
    case "$target" in
        http://* | https://* | mailto:*) return ;;
    esac
    path=${target%%#*}
    anchor=
    [ "$path" != "$target" ] && anchor=${target#*#}
    if [ -z "$path" ]; then
        path=$file
    else
        path=$(dirname "$file")/$path
    fi
    if [ ! -e "$path" ]; then
        fail "$file:$line: broken link $target"
    elif [ -n "$anchor" ] && ! scan "$path" | grep -qxF "heading	$anchor"; then
        fail "$file:$line: $target: $(basename "$path") has no heading #$anchor"
    fi
}

check_command() {
    local file=$1 line=$2 text=$3 name word first=1
    text=${text%%#*}
    # Brackets and bars of a synopsis line, and what follows a pipe or redirection.
    text=$(sed -e 's/[][]/ /g' -e 's/ [|>] .*//' -e 's/ 2>.*//' <<<"$text")
    read -ra words <<<"$text"
    while [ ${#words[@]} -gt 0 ] && [[ ! ${words[0]} =~ vantorelle-(cli|updater)(\.exe)?$ ]]; do
        words=("${words[@]:1}")
    done
    name=$(basename "${words[0]}" .exe)
    [ -n "${options[$name]:-}" ] || return 0
    for word in "${words[@]:1}"; do
        if [[ $word == -* && $word != - ]]; then
            word=${word%%=*}
            [[ ${options[$name]} == *" $word "* ]] || fail "$file:$line: '$name' has no option $word: ${3}"
        elif [ $first -eq 1 ] && [ "${commands[$name]}" != " " ] && [[ $word =~ ^[a-z]+$ ]]; then
            [[ ${commands[$name]} == *" $word "* ]] || fail "$file:$line: '$name' has no command $word: ${3}"
        fi
        first=0
    done
}

cd "$root" || exit 1
files=0 links=0 shown=0
while IFS= read -r file; do
    files=$((files + 1))
    while IFS=$'\t' read -r kind line rest; do
        case "$kind" in
            link) links=$((links + 1)); check_link "$file" "$line" "$rest" ;;
            command) shown=$((shown + 1)); check_command "$file" "$line" "$rest" ;;
        esac
    done < <(scan "$file")
done < <(find . -name '*.md' -not -path './build*' -not -path './.git/*' \
    -not -path './tests/package/doc-check-fixture/*' | sort)
echo "$files Markdown files: $links links and $shown commands checked, $failures faults"
[ $failures -eq 0 ]
