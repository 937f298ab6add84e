#!/usr/bin/env bash
# scripts/run with stand-ins for the two programs that record how they were called:
# without a display it never flashes a real adapter, only the emulator.
#   run-script-test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vt-run-script.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# A stand-in CLI: `list` says whether an adapter is attached (ADAPTER=1), every call
# is recorded one line each in $scratch/calls.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/vantorelle-cli" <<'STANDIN'
#!/usr/bin/env bash
echo "cli $*" >>"$VT_STANDIN_CALLS"
case "${1:-}" in
list) [ "$ADAPTER" = 1 ] ;;
identify) echo "Unit A02"; echo "Receiver: v2.3  -  Upgrading to: v2.4" ;;
esac
STANDIN
cat >"$scratch/bin/vantorelle-updater" <<'STANDIN'
#!/usr/bin/env bash
echo "window $*" >>"$VT_STANDIN_CALLS"
STANDIN
chmod +x "$scratch/bin/"*

# check NAME ADAPTER DISPLAY EXPECTED_CALLS EXPECTED_OUTPUT_PART [OPTIONS...]
check() {
    local name=$1 adapter=$2 display=$3 expected=$4 part=$5
    shift 5
    : >"$scratch/calls"
    local output
    output=$(env -u WAYLAND_DISPLAY DISPLAY="$display" ADAPTER="$adapter" VT_STANDIN_CALLS="$scratch/calls" \
        VT_RUN_BIN_DIR="$scratch/bin" "$source_dir/scripts/run" "$@" 2>&1) || true
    local calls
    calls=$(cat "$scratch/calls")
    if [ "$calls" != "$expected" ] || [[ "$output" != *"$part"* ]]; then
        echo "FAIL: $name"
        echo "  calls:    $(echo "$calls" | paste -sd'|')"
        echo "  expected: $(echo "$expected" | paste -sd'|')"
        echo "  output:   $output" | head -20
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

nl=$'\n'
check "adapter, no display: identifies and prints the flash command" 1 "" \
    "cli list${nl}cli identify" "vantorelle-cli flash"
check "adapter, no display, a driver named: identifies on it" 1 "" \
    "cli identify --driver libftdi" "vantorelle-cli flash --driver libftdi" --driver libftdi
check "adapter and a display: the window, where the user decides" 1 ":0" \
    "cli list${nl}window " ""
check "no adapter, no display: flashes the emulator and says so" 0 "" \
    "cli list${nl}cli flash --yes --emulate" "EMULATED"
check "emulator named, no display: flashes the emulator and says so" 1 "" \
    "cli flash --yes --driver emulator" "EMULATED" --driver emulator
check "emulated set-up given, no display" 1 "" \
    "cli flash --yes --emulate=device=16" "EMULATED" --emulate=device=16

[ "$failures" -eq 0 ]
