#!/usr/bin/env bash
# A program measured by the coverage script writes its counters when it leaves through the
# power-off path, which ends the process with _Exit (no exit handlers, so gcc's counters would be
# lost): the script's probe is the platform's power-off source built with the script's flags.
#   coverage_power_off_test.sh COVERAGE_SCRIPT
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

out=$(bash "$script" --probe "$work" 2>&1)
status=$?
[ "$status" = 0 ] || fail "the probe ended with status $status: $out"
grep -q '^OSShutdownSystem: power off$' <<<"$out" || fail "the probe did not power off: $out"
[ -s "$work/os_reset.gcda" ] || fail "no counters were written for the power-off source"
# The counters say the power-off call ran, once.
(cd "$work" && gcov -o . os_reset.o >/dev/null 2>&1) || fail "gcov could not read the counters"
line=$(grep -E '^ *[0-9#-]+\*?: *[0-9]+: *leave\("OSShutdownSystem' "$work/os_reset.cpp.gcov") ||
  fail "the power-off call is not in gcov's report"
count=${line%%:*}
count=${count// /}
[ "$count" = 1 ] || fail "the power-off call counted '$count' times, not once: $line"
echo "the power-off path wrote its counters"
