#!/usr/bin/env bash
# Whole runs of test programs, shuffled and repeated, with a seed that is always known.
# Sourced by scripts/test.sh and by the seed check among the tests.
#
#   pick_seed            prints VELBIN_SHUFFLE_SEED, or a new random seed when it is unset
#   whole_run PROG SEED [ROUNDS]
#                        runs PROG whole in SEED's order, ROUNDS times over (default 2: a test
#                        that leaves something behind fails in the second round); on failure
#                        prints "whole run of PROG failed (seed SEED):" and the failed tests

# GoogleTest reads seed 0 as "pick one from the clock", which could not be repeated: seeds
# start at 1 (its limit is 99999).
pick_seed() {
  if [ -n "${VELBIN_SHUFFLE_SEED:-}" ]; then
    echo "$VELBIN_SHUFFLE_SEED"
  else
    echo $(((RANDOM * 32768 + RANDOM) % 99999 + 1))
  fi
}

# A test that leans on what an earlier one left behind, or leaves something behind, fails
# here. A run passes only when it exits 0, GoogleTest reports every round passed (an early
# exit with status 0 reports none) and no sanitizer report appears (a death test's child may
# print one and still end as expected).
whole_run() {
  local program=$1 seed=$2 rounds=${3:-2} log
  log=$(mktemp)
  if "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat="$rounds" \
    --gtest_brief=1 >"$log" 2>&1 &&
    [ "$(grep -cE '^\[  PASSED  \] [0-9]+ tests?\.$' "$log")" = "$rounds" ] &&
    ! grep -qE 'ERROR: [A-Za-z]+Sanitizer|runtime error:' "$log"; then
    rm -f "$log"
    return 0
  fi
  echo "whole run of $program failed (seed $seed):"
  grep -E '^\[  FAILED  \]' "$log" || tail -n 40 "$log"
  rm -f "$log"
  return 1
}

# Run as a program (ctest does, once per test program): PROG whole in the order of
# VELBIN_SHUFFLE_SEED, or of a new seed it names, ROUNDS times over (else VELBIN_WHOLE_ROUNDS,
# else 2).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ROUNDS]" >&2; exit 2; }
  whole_run_seed=$(pick_seed)
  echo "whole run of $1 in the order of seed $whole_run_seed"
  whole_run "$1" "$whole_run_seed" "${2:-${VELBIN_WHOLE_ROUNDS:-2}}"
fi
