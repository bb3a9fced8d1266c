#!/usr/bin/env bash
# The batch name check must refuse two file-local functions of one name in one batch, naming
# both files, and pass the same name in different batches, members, named namespaces and tests.
#   unity_names_planted_test.sh CHECK_SCRIPT
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

anon() { printf 'namespace {\n%s\n} // namespace\n' "$1"; }

# Each case: two files and their bodies, and whether the check must refuse them.
run_case() {
  local what=$1 verdict=$2 file1=$3 body1=$4 file2=$5 body2=$6
  rm -rf "$work/tree" && mkdir -p "$work/tree" && cd "$work/tree" && git init -q .
  mkdir -p "$(dirname "$file1")" "$(dirname "$file2")"
  printf '%s\n' "$body1" >"$file1"
  printf '%s\n' "$body2" >"$file2"
  out=$(python3 "$check" . 2>&1)
  status=$?
  if [ "$verdict" = refuse ]; then
    if [ $status -eq 0 ] || ! grep -q "$file1" <<<"$out" || ! grep -q "$file2" <<<"$out"; then
      echo "FAIL ($what): not refused with both files named: $out"
      fail=1
    fi
  elif [ $status -ne 0 ]; then
    echo "FAIL ($what): refused: $out"
    fail=1
  fi
  cd "$work"
}

run_case "overloads in one folder" refuse \
  engine/ground/math/a.cpp "$(anon 'int helper(int v) { return v; }')" \
  engine/ground/math/sub/b.cpp "$(anon 'float helper(float v) { return v; }')"
run_case "statics in one test program" refuse \
  tests/game/tower/a_test.cpp 'static int helper(int v) { return v; }' \
  tests/game/tower/b_test.cpp 'static int helper(long v) { return int(v); }'
run_case "one name in two folders" accept \
  engine/ground/math/a.cpp "$(anon 'int helper(int v) { return v; }')" \
  engine/files/b.cpp "$(anon 'int helper(int v) { return v; }')"
run_case "one name in two parts of one engine floor" accept \
  engine/ground/math/a.cpp "$(anon 'int helper(int v) { return v; }')" \
  engine/ground/os/b.cpp "$(anon 'float helper(float v) { return v; }')"
run_case "one name in a floor's own files and a part of it" accept \
  engine/level/a.cpp "$(anon 'int helper(int v) { return v; }')" \
  engine/level/nav_mesh/b.cpp "$(anon 'float helper(float v) { return v; }')"
run_case "members of two classes" accept \
  game/tower/a.cpp "$(anon 'struct A { int run() { return 1; } };')" \
  game/tower/b.cpp "$(anon 'struct B { int run() { return 2; } };')"
run_case "functions of a named namespace" accept \
  engine/ground/math/a.cpp 'namespace m { int helper(int v) { return v; } }' \
  engine/ground/math/b.cpp 'namespace m { float helper(float v) { return v; } }'
run_case "GoogleTest's macros" accept \
  tests/engine/ground/math/a_test.cpp "$(anon 'TEST(A, One) {}')" \
  tests/engine/ground/math/b_test.cpp "$(anon 'TEST(B, Two) {}')"
run_case "fuzz targets, each its own batch" accept \
  tests/fuzz/fuzz_a.cpp "$(anon 'int run(int v) { return v; }')" \
  tests/fuzz/fuzz_b.cpp "$(anon 'int run(long v) { return int(v); }')"

[ $fail -eq 0 ] && echo "the batch name check refuses what it must and passes the rest"
exit $fail
