#!/usr/bin/env bash
# Times CI's stages: sourced by .ci/run. `stage NAME COMMAND...` runs a stage and records its
# wall time and the CPU time (user + system) of everything it ran; `stage_table` prints them,
# so the run's budget can be watched as the tree grows.

declare -a ci_stage_rows=()

# CPU seconds used so far by the finished children of the shell that sourced this (user +
# system); $$, not $BASHPID, since it is called from command substitutions.
ci_children_cpu() {
  local clk
  clk=$(getconf CLK_TCK)
  # Fields 16 and 17 of /proc/PID/stat: children's user and system time, in clock ticks.
  awk -v clk="$clk" '{ printf "%.1f", ($16 + $17) / clk }' "/proc/$$/stat"
}

stage() {
  local name=$1 start cpu0 status
  shift
  start=$(date +%s.%N)
  cpu0=$(ci_children_cpu)
  echo "=== stage: $name"
  "$@"
  status=$?
  local wall cpu
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  cpu=$(awk -v a="$cpu0" -v b="$(ci_children_cpu)" 'BEGIN { printf "%.0f", b - a }')
  ci_stage_rows+=("$(printf '%-28s %6s s wall %7s s CPU' "$name" "$wall" "$cpu")")
  echo "=== stage: $name: ${wall} s wall, ${cpu} s CPU, status $status"
  return $status
}

stage_table() {
  echo "CI stages ($(nproc) cores):"
  printf '  %s\n' "${ci_stage_rows[@]}"
}
