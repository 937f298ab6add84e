# Sourced by scripts/package and scripts/windows: what makes their artifacts the same
# byte for byte whoever builds them, wherever and whenever, and the check that they are.

# The time every artifact carries: SOURCE_DATE_EPOCH when it is set, otherwise the
# date of the latest entry of packaging/debian/changelog, which a release changes.
vt_source_date_epoch() {
    local root=$1 date
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
        return
    fi
    date=$(sed -n 's/^ -- .*>  //p' "$root/packaging/debian/changelog" | head -n 1)
    [ -n "$date" ] || { echo "no dated entry in $root/packaging/debian/changelog" >&2; return 1; }
    date -u -d "$date" +%s
}

# Compares each artifact of two builds with cmp and prints its SHA-256; fails when any
# pair differs.
#   vt_compare_builds FIRST_DIR SECOND_DIR NAME...
vt_compare_builds() {
    local first=$1 second=$2 name status=0
    shift 2
    for name in "$@"; do
        if cmp "$first/$name" "$second/$name"; then
            echo "same bytes in both builds: $(cd "$first" && sha256sum "$name")"
        else
            echo "DIFFERENT: $first/$name and $second/$name"
            status=1
        fi
    done
    return $status
}

# The same comparison where the second build had one input changed on purpose: it
# must find every artifact different, or the comparison would not notice a change.
#   vt_expect_different FIRST_DIR CHANGED_DIR WHAT_CHANGED NAME...
vt_expect_different() {
    local first=$1 changed=$2 what=$3 name status=0
    shift 3
    for name in "$@"; do
        if cmp -s "$first/$name" "$changed/$name"; then
            echo "NOT NOTICED: $name is the same although $what"
            status=1
        else
            echo "noticed: $name differs when $what"
        fi
    done
    return $status
}
