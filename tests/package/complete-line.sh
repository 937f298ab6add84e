# Sourced by the completion tests: runs the completion function on one command line
# as bash would after a Tab at its end, and prints the replies one per line, sorted.
#   complete_line "vantorelle-cli --driver=li"

complete_line() {
    local line=$1 text=$1
    # Readline replaces the text after the last blank, '=' or ':' (COMP_WORDBREAKS).
    while [[ $text =~ [[:space:]=:](.*)$ ]]; do text=${BASH_REMATCH[1]}; done
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _vantorelle_cli "${line%% *}" "$text" ""
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
