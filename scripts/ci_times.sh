#!/usr/bin/env bash
# Times CI's stages: sourced by .ci/run. `stage NAME COMMAND...` runs a stage and records its
# wall time and the CPU time (user + system) of everything it ran; `stage_table` prints them,
# so the run's budget can be watched as the tree grows.

declare -a ci_stage_rows=()

# Sets ci_cpu to the CPU seconds (user + system) used so far by the finished children of this
# shell: the second line of the builtin `times`, which must run in this shell (a subshell sees
# no children), hence the file.
ci_children_cpu() {
  local file
  file=$(mktemp)
  times >"$file"
  ci_cpu=$(awk 'NR == 2 {
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%.1f", u[1] * 60 + u[2] + s[1] * 60 + s[2]
  }' "$file")
  rm -f "$file"
}

stage() {
  local name=$1 start cpu0 status
  shift
  start=$(date +%s.%N)
  ci_children_cpu
  cpu0=$ci_cpu
  echo "=== stage: $name"
  # Caught here so that a failing stage still gets its row (the caller runs under set -e).
  status=0
  "$@" || status=$?
  local wall cpu
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  ci_children_cpu
  cpu=$(awk -v a="$cpu0" -v b="$ci_cpu" 'BEGIN { printf "%.0f", b - a }')
  ci_stage_rows+=("$(printf '%-28s %6s s wall %7s s CPU' "$name" "$wall" "$cpu")")
  echo "=== stage: $name: ${wall} s wall, ${cpu} s CPU, status $status"
  return $status
}

stage_table() {
  echo "CI stages ($(nproc) cores):"
  printf '  %s\n' "${ci_stage_rows[@]}"
}
