#!/usr/bin/env bash
# Tab completion of vantorelle-cli and vantorelle-updater: a table of command lines
# and the replies bash must offer, then whether bash-completion finds the script
# where the package installs it.
#   completion.sh COMPLETION_SCRIPT BUILD_DIR EMULATOR_GUIDE
set -u
script=$1 build=$2 guide=$3
. "$script"
. "$(dirname "$0")/complete-line.sh"

failures=0
expect() {  # LINE EXPECTED-REPLIES...
    local line=$1 got want
    shift
    got=$(complete_line "$line")
    want=$( [ $# -eq 0 ] || printf '%s\n' "$@" | LC_ALL=C sort)
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$line<Tab>'"
        echo "  expected: $(echo $want)"
        echo "  got:      $(echo $got)"
        failures=$((failures + 1))
    fi
}

expect "vantorelle-cli " identify flash read verify list images station report help
expect "vantorelle-cli fl" flash
expect "vantorelle-cli --json i" identify images
expect "vantorelle-cli flash " # one command only
expect "vantorelle-cli flash --y" --yes
expect "vantorelle-cli help " identify flash read verify list images station report help
expect "vantorelle-cli help v" verify
# Each command is offered the options it takes, and no other.
expect "vantorelle-cli read -" --adapter --adapter= --driver --driver= \
    --emulate --emulate= --json --log --log= -v --verbose -q --quiet -h --help --
expect "vantorelle-cli flash --" --adapter --adapter= --driver --driver= --emulate --emulate= --json --log --log= --verbose \
    --quiet --help -- --image --image= --format --format= --force --yes
expect "vantorelle-cli verify --f" --format --format= --force
expect "vantorelle-cli list -" --driver --driver= --emulate --emulate= --json -h --help
expect "vantorelle-cli images -" --json -h --help
expect "vantorelle-cli report -" --json --html --html= --since --since= --until --until= --local -h --help --
expect "vantorelle-cli report --since " # a time is not offered
expect "vantorelle-cli -" --adapter --adapter= --image --image= --format --format= --all --count --count= \
    --driver --driver= --emulate --emulate= -y --yes --force --json --log --log= --since --since= --until --until= \
    --local --html --html= -v --verbose -q --quiet -h --help --version --
expect "vantorelle-cli station --c" --count --count=
expect "vantorelle-cli flash --format " stored dump
expect "vantorelle-cli flash --format=d" dump
expect "vantorelle-cli flash --adapter " # serials are not listed
expect "vantorelle-cli --dr" --driver --driver=
expect "vantorelle-cli list --driver " auto libftdi d2xx emulator
expect "vantorelle-cli list --driver d" d2xx
expect "vantorelle-cli --driver=li" libftdi
expect "vantorelle-cli identify --emulate=" device= type= cpu= installed= if= words= \
    addressing= adapter= speed= seed= faults= units= plug= dump= calls=
# Every key of the emulator guide's set-up table, and no other, is offered.
guide_keys=$(awk '/^\| Key \| Values \| Meaning \|/ { table = 1; next }
    table && !/^\|/ { exit }
    table && match($0, /^\| `[a-z]+=/) { print substr($0, RSTART + 3, RLENGTH - 3) }' "$guide")
if [ -z "$guide_keys" ]; then
    echo "FAIL: no set-up key found in $guide; has its table changed?"
    failures=$((failures + 1))
else
    # shellcheck disable=SC2086 # one reply a key
    expect "vantorelle-cli flash --emulate=" $guide_keys
fi
expect "vantorelle-cli identify --emulate=de" device=
expect "vantorelle-cli identify --emulate=device=16,s" 16,speed= 16,seed=
expect "vantorelle-cli identify --emulate=device=16,speed=" instant real
expect "vantorelle-cli identify --emulate=adapter=se" serial
expect "vantorelle-updater --" --driver --driver= --emulate --emulate= --adapter --adapter= --help --version
expect "vantorelle-updater " # no commands

# File names where a file is asked for: the dump and call record, read's FILE, --image,
# report's LOGs and --html.
scratch=$(mktemp -d)
touch "$scratch/memory.bin"
expect "vantorelle-cli flash --emulate=dump=$scratch/mem" "$scratch/memory.bin"
expect "vantorelle-cli flash --emulate=device=1,calls=$scratch/mem" "$scratch/memory.bin"
expect "vantorelle-cli read $scratch/mem" "$scratch/memory.bin"
expect "vantorelle-cli verify --image $scratch/mem" "$scratch/memory.bin"
expect "vantorelle-cli flash --image=$scratch/mem" "$scratch/memory.bin"
expect "vantorelle-cli report $scratch/memory.bin $scratch/mem" "$scratch/memory.bin"
expect "vantorelle-cli report --html=$scratch/mem" "$scratch/memory.bin"
rm -r "$scratch"

# bash-completion loads the installed script on the first Tab.
if [ ! -r /usr/share/bash-completion/bash_completion ]; then
    echo "bash-completion is not installed: loading from the install location not checked"
    [ $failures -eq 0 ] && exit 77
else
    stage=$(mktemp -d)
    cmake --install "$build" --prefix "$stage/usr" >/dev/null || exit 1
    loaded=$(XDG_DATA_DIRS="$stage/usr/share" BASH_COMPLETION_USER_DIR=/nonexistent \
        bash --norc --noprofile -c '
            . /usr/share/bash-completion/bash_completion
            for program in vantorelle-cli vantorelle-updater; do
                __load_completion $program
                complete -p $program
            done' 2>&1)
    rm -r "$stage"
    want="complete -F _vantorelle_cli vantorelle-cli
complete -F _vantorelle_cli vantorelle-updater"
    if [ "$loaded" != "$want" ]; then
        echo "FAIL: bash-completion did not load the installed script:"
        echo "$loaded"
        failures=$((failures + 1))
    fi
fi

[ $failures -eq 0 ] && echo "all completions as expected"
[ $failures -eq 0 ]
