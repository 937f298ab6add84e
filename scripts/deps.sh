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
        apt-get update -qq
        export VT_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}
