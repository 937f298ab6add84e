#!/usr/bin/env bash
# doc_check.sh finds each kind of fault, and only the faults, in a small set of
# documents made with one of each (doc-check-fixture/guide.md), and fails on them.
#   doc_check_fixture.sh PROGRAM...
set -u
here=$(dirname "$0")
fixture=$here/doc-check-fixture
output=$(bash "$here/doc_check.sh" "$fixture" "$@")
status=$?
[ $status -ne 0 ] || { echo "FAIL: doc_check.sh passed documents with faults"; exit 1; }
if ! diff <(grep '^FAIL' <<<"$output") "$fixture/expected.txt"; then
    echo "FAIL: doc_check.sh reported other faults (<) than the fixture holds (>)"
    exit 1
fi
echo "doc_check.sh reported the fixture's $(grep -c . "$fixture/expected.txt") faults and failed"
