# Sourced by the set-up scripts: makes sure the Debian packages the build needs are
# installed. As root it installs what is missing; otherwise it prints the exact
# apt-get line and stops.

VT_PACKAGES_BUILD="cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libftdi1-dev libusb-1.0-0-dev nlohmann-json3-dev libgtest-dev libgmock-dev nettle-dev scdoc man-db bash-completion"
VT_PACKAGES_FUZZ="clang-14 libclang-rt-14-dev"
# What the tests use besides the build: a virtual display, the JSON schema validator,
# and the browser the report's page is rendered in.
VT_PACKAGES_TEST="xvfb xauth x11-utils python3-jsonschema chromium"

vt_missing_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[@]}"
}

vt_ensure_packages() {
    local missing
    missing=$(vt_missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y $missing" >&2
        exit 1
    fi
    echo "Installing: $missing"
    if [ -z "${VT_APT_UPDATED:-}" ]; then
        vt_apt_get update -qq || return
        export VT_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive vt_apt_get install -y -qq --no-install-recommends $missing || return
}

# How long an apt-get waits for another apt or dpkg (an unattended upgrade, a second
# set-up script) to let go of its lock, in seconds.
VT_APT_LOCK_TIMEOUT=${VT_APT_LOCK_TIMEOUT:-1200}

# apt-get that waits for a held lock instead of failing at once. dpkg's lock is
# waited for by apt's own lock time-out; the package lists' lock, which that time-out
# does not cover (apt-get update fails at once), by trying again until the same time
# has passed. Anything else that fails is printed and returned as it is.
vt_apt_get() {
    local deadline=$((SECONDS + VT_APT_LOCK_TIMEOUT)) output status said=
    while :; do
        status=0
        output=$(apt-get -o DPkg::Lock::Timeout="$VT_APT_LOCK_TIMEOUT" "$@" 2>&1) || status=$?
        if [ "$status" -ne 0 ] && [ "$SECONDS" -lt "$deadline" ] && grep -q "Could not get lock" <<<"$output"; then
            [ -n "$said" ] || echo "apt is busy: another apt or dpkg holds its lock; waiting for it (at most ${VT_APT_LOCK_TIMEOUT} s)" >&2
            said=1
            sleep 3
            continue
        fi
        [ "$status" -eq 0 ] || printf '%s\n' "$output" >&2
        return "$status"
    done
}
