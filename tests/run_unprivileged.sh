#!/usr/bin/env bash
# run_unprivileged.sh <test program> <gtest filter>: runs the tests of the filter as the user
# nobody when called as root. Such tests check what an ordinary user meets (a folder it may not
# change, for example) and skip themselves as root, who may do anything; this way they also run
# when the whole suite runs as root, as in CI. Fails when any of them fails, is skipped or is
# missing. Run by an ordinary user it does nothing: the suite's own run covers these tests.
set -euo pipefail
program=$1
filter=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: $filter runs in the suite itself"
  exit 0
fi
user=nobody
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program is copied where the user may read it: the build folder may lie under /root.
chmod 755 "$work"
cp "$program" "$work/tests"
install -d -o "$user" -g "$(id -gn "$user")" "$work/home"
cd "$work"
set +e
out=$(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups \
        env HOME="$work/home" TMPDIR="$work/home" "$work/tests" --gtest_filter="$filter" 2>&1)
status=$?
set -e
printf '%s\n' "$out"
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "a test was skipped although it ran as $user"
  exit 1
fi
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$out"; then
  echo "no test matched $filter"
  exit 1
fi
