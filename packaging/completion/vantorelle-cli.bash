# Bash completion for vantorelle-cli and vantorelle-updater: commands, the options
# each command takes, driver names, image formats, file names where a file is asked
# for, and the emulator's set-up keys and values after --emulate=.
# Installed as completions/vantorelle-cli and again as completions/vantorelle-updater,
# where bash-completion loads it on the first Tab.
#
# Each list holds one command, option or value per line: a new option is one line.

_vantorelle_cli_commands=(
    identify
    flash
    read
    verify
    list
    images
    station
    report
    help
)
_vantorelle_cli_options=(
    --adapter
    --adapter=
    --image
    --image=
    --format
    --format=
    --all
    --count
    --count=
    --driver
    --driver=
    --emulate
    --emulate=
    -y --yes
    --force
    --json
    --log
    --log=
    --since
    --since=
    --until
    --until=
    --local
    --html
    --html=
    -v --verbose
    -q --quiet
    -h --help
    --version
    --
)
# The options each command takes, as its usage shows them; before the command every
# option is offered.
_vantorelle_cli_device_options=(
    --adapter --adapter=
    --driver --driver=
    --emulate --emulate=
    --json --log --log= -v --verbose -q --quiet -h --help --
)
_vantorelle_cli_image_options=(
    --image --image=
    --format --format=
    --force
)
_vantorelle_command_options() {
    case $1 in
        identify | read) echo "${_vantorelle_cli_device_options[*]}" ;;
        flash) echo "${_vantorelle_cli_device_options[*]} ${_vantorelle_cli_image_options[*]} -y --yes" ;;
        verify) echo "${_vantorelle_cli_device_options[*]} ${_vantorelle_cli_image_options[*]}" ;;
        station) echo "--adapter --adapter= --all --image --image= --format --format= --log --log= --count --count= --driver --driver= --emulate --emulate= --json -q --quiet -h --help --" ;;
        list) echo "--driver --driver= --emulate --emulate= --json -h --help" ;;
        images) echo "--json -h --help" ;;
        report) echo "--json --html --html= --since --since= --until --until= --local -h --help --" ;;
        help) echo "-h --help" ;;
        *) echo "${_vantorelle_cli_options[*]}" ;;
    esac
}
_vantorelle_updater_options=(
    --driver
    --driver=
    --emulate
    --emulate=
    --adapter
    --adapter=
    -h --help
    --version
)
_vantorelle_image_formats=(
    stored
    dump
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
    units=
    plug=
    dump=
    calls=
)

# The values an emulator key takes, where there are few of them.
_vantorelle_emulator_values() {
    case $1 in
        words) echo 4096 8192 ;;
        addressing) echo word byte ;;
        speed) echo instant real ;;
        adapter) echo programmer telemetry serial other none ;;
    esac
}

# Candidates for one whole word of the command line (text between blanks), before
# readline's own splitting at '=' and ':' is taken into account.
_vantorelle_candidates() {
    local program=$1 word=$2 previous=$3
    # An adapter's serial would need the adapters listed; nothing is offered.
    case $previous in
        --driver) compgen -W "${_vantorelle_drivers[*]}" -- "$word"; return ;;
        --format) compgen -W "${_vantorelle_image_formats[*]}" -- "$word"; return ;;
        --image | --log | --html) compgen -f -- "$word"; return ;;
        --since | --until) return ;;
        --adapter) return ;;
    esac
    case $word in
        --driver=*)
            compgen -P --driver= -W "${_vantorelle_drivers[*]}" -- "${word#--driver=}"
            ;;
        --format=*)
            compgen -P --format= -W "${_vantorelle_image_formats[*]}" -- "${word#--format=}"
            ;;
        --image=*)
            compgen -P --image= -f -- "${word#--image=}"
            ;;
        --log=*)
            compgen -P --log= -f -- "${word#--log=}"
            ;;
        --html=*)
            compgen -P --html= -f -- "${word#--html=}"
            ;;
        --since=* | --until=*)
            ;;
        --adapter=*)
            ;;
        --emulate=*)
            _vantorelle_setup_candidates "${word#--emulate=}" | sed 's/^/--emulate=/'
            ;;
        -*)
            if [[ $program == vantorelle-updater ]]; then
                compgen -W "${_vantorelle_updater_options[*]}" -- "$word"
            else
                compgen -W "$(_vantorelle_command_options "$(_vantorelle_command)")" -- "$word"
            fi
            ;;
        *)
            [[ $program == vantorelle-cli ]] && _vantorelle_command_word_candidates "$word" "$previous"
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
    if [[ $key == dump || $key == calls ]]; then
        compgen -P "$head$key=" -f -- "${pair#*=}"
    else
        compgen -P "$head$key=" -W "$(_vantorelle_emulator_values "$key")" -- "${pair#*=}"
    fi
}

# A word that is no option: the command, the command that help explains, read's FILE
# or report's LOGs.
_vantorelle_command_word_candidates() {
    local word=$1 previous=$2
    if ! _vantorelle_has_command; then
        compgen -W "${_vantorelle_cli_commands[*]}" -- "$word"
    elif [[ $previous == help ]]; then
        compgen -W "${_vantorelle_cli_commands[*]}" -- "$word"
    elif [[ $previous == read || $(_vantorelle_command) == report ]]; then
        compgen -f -- "$word"
    fi
}

_vantorelle_has_command() { [[ -n $(_vantorelle_command) ]]; }

# The command on the line before the word being completed; nothing when none is.
_vantorelle_command() {
    local word
    for word in "${_vantorelle_words[@]:1:${#_vantorelle_words[@]}-2}"; do
        if [[ " ${_vantorelle_cli_commands[*]} " == *" $word "* ]]; then
            echo "$word"
            return
        fi
    done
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
