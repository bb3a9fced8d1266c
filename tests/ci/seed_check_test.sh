#!/usr/bin/env bash
# A whole run that fails must name its seed, and that seed must repeat the failure exactly;
# a run without a seed given must get one, and a given one must be kept.
#   seed_check_test.sh WHOLE_RUN_SCRIPT ORDER_DEPENDENT_PROGRAM
set -uo pipefail
. "$1"
program=$2
fail() { echo "FAIL: $*"; exit 1; }

unset VELBIN_SHUFFLE_SEED
seed=$(pick_seed)
[[ "$seed" =~ ^[0-9]+$ ]] && [ "$seed" -ge 1 ] && [ "$seed" -le 99999 ] || fail "picked seed '$seed'"
[ "$(VELBIN_SHUFFLE_SEED=4321 pick_seed)" = 4321 ] || fail "a given seed is not kept"

# The program fails in about three orders of four: find a failing and a passing seed.
failing="" passing=""
for s in $(seq 1 60); do
  if out=$(whole_run "$program" "$s"); then
    passing=$s
  else
    [ -n "$failing" ] || { failing=$s; first=$out; }
  fi
  [ -n "$failing" ] && [ -n "$passing" ] && break
done
[ -n "$failing" ] || fail "no seed made the order-dependent program fail"
[ -n "$passing" ] || fail "no seed let the order-dependent program pass"
grep -q "^whole run of $program failed (seed $failing):" <<<"$first" || fail "failure line without its seed: $first"
grep -q 'OrderDependent.FailsAfterTheFlagIsLeft' <<<"$first" || fail "failed test not listed: $first"
again=$(VELBIN_SHUFFLE_SEED=$failing whole_run "$program" "$(VELBIN_SHUFFLE_SEED=$failing pick_seed)") &&
  fail "seed $failing passed on the second run"
[ "$again" = "$first" ] || fail "seed $failing failed differently: '$first' then '$again'"
whole_run "$program" "$passing" >/dev/null || fail "seed $passing passed once and then failed"
echo "seed $failing fails twice alike, seed $passing passes"
