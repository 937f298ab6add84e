# Bash completion for vantorelle-cli and vantorelle-updater: commands, options,
# driver names, and the emulator's set-up keys and values after --emulate=.
# Installed as completions/vantorelle-cli and again as completions/vantorelle-updater,
# where bash-completion loads it on the first Tab.
#
# Each list holds one command, option or value per line: a new option is one line.

_vantorelle_cli_commands=(
    identify
    flash
    list
    images
)
_vantorelle_cli_options=(
    --driver
    --driver=
    --emulate
    --emulate=
    -y --yes
    --json
    -h --help
    --version
)
_vantorelle_updater_options=(
    --driver
    --driver=
    --emulate
    --emulate=
    -h --help
    --version
)
_vantorelle_drivers=(
    auto
    libftdi
    d2xx
    emulator
)
_vantorelle_emulator_keys=(
    device=
    type=
    cpu=
    installed=
    if=
    words=
    addressing=
    adapter=
    speed=
    seed=
    faults=
    dump=
)

# The values an emulator key takes, where there are few of them.
_vantorelle_emulator_values() {
    case $1 in
        words) echo 4096 8192 ;;
        addressing) echo word byte ;;
        speed) echo instant real ;;
        adapter) echo programmer telemetry serial none ;;
    esac
}

# Candidates for one whole word of the command line (text between blanks), before
# readline's own splitting at '=' and ':' is taken into account.
_vantorelle_candidates() {
    local program=$1 word=$2 previous=$3
    if [[ $previous == --driver ]]; then
        compgen -W "${_vantorelle_drivers[*]}" -- "$word"
        return
    fi
    case $word in
        --driver=*)
            compgen -P --driver= -W "${_vantorelle_drivers[*]}" -- "${word#--driver=}"
            ;;
        --emulate=*)
            _vantorelle_setup_candidates "${word#--emulate=}" | sed 's/^/--emulate=/'
            ;;
        -*)
            if [[ $program == vantorelle-updater ]]; then
                compgen -W "${_vantorelle_updater_options[*]}" -- "$word"
            else
                compgen -W "${_vantorelle_cli_options[*]}" -- "$word"
            fi
            ;;
        *)
            [[ $program == vantorelle-cli ]] && ! _vantorelle_has_command &&
                compgen -W "${_vantorelle_cli_commands[*]}" -- "$word"
            ;;
    esac
}

# Completes the last pair of an emulator set-up: its key, or its value.
_vantorelle_setup_candidates() {
    local setup=$1 head= pair key
    [[ $setup == *,* ]] && head=${setup%,*},
    pair=${setup##*,}
    if [[ $pair != *=* ]]; then
        compgen -P "$head" -W "${_vantorelle_emulator_keys[*]}" -- "$pair"
        return
    fi
    key=${pair%%=*}
    if [[ $key == dump ]]; then
        compgen -P "${head}dump=" -f -- "${pair#dump=}"
    else
        compgen -P "$head$key=" -W "$(_vantorelle_emulator_values "$key")" -- "${pair#*=}"
    fi
}

_vantorelle_has_command() {
    local word
    for word in "${_vantorelle_words[@]:1:${#_vantorelle_words[@]}-2}"; do
        [[ " ${_vantorelle_cli_commands[*]} " == *" $word "* ]] && return 0
    done
    return 1
}

# Called by bash with the program's name, the text readline replaces and the word
# before it. The command line is split at blanks from COMP_LINE, because readline
# also splits at '=' and ':', which are part of our words; the replies are then cut
# back to the text readline replaces.
_vantorelle_cli() {
    local line=${COMP_LINE:0:COMP_POINT} word previous candidate
    local -a _vantorelle_words
    read -ra _vantorelle_words <<<"$line"
    [[ $line =~ [[:space:]]$ ]] && _vantorelle_words+=("")
    word=${_vantorelle_words[-1]}
    previous=${_vantorelle_words[-2]-}
    local cut=$((${#word} - ${#2}))
    COMPREPLY=()
    while IFS= read -r candidate; do
        [[ -n $candidate ]] || continue
        COMPREPLY+=("${candidate:cut}")
        # A key or an option that takes a value goes on without a blank.
        [[ $candidate == *= ]] && compopt -o nospace 2>/dev/null
    done < <(_vantorelle_candidates "${1##*/}" "$word" "$previous")
    return 0
}

complete -F _vantorelle_cli vantorelle-cli vantorelle-updater
