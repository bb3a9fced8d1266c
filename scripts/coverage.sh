#!/usr/bin/env bash
# Line coverage of the program by the runs from power-on (the sample runs, tests/sample), per
# folder of game/, engine/ and platform/ and in all: a build of its own with gcc's coverage
# counters (build-coverage, unoptimised so that a line counts where it stands), its counters
# cleared after the build (the disc tool's check runs the loaders while the disc is written),
# then the runs, then gcovr (Debian's gcovr, installed here when missing; not part of CI).
#   scripts/coverage.sh          the sample runs alone, side by side (VELBIN_COVERAGE_JOBS, 8)
#   scripts/coverage.sh --all    every test program, once each (the unit tests' figure)
#   scripts/coverage.sh --probe DIR
#                                builds and runs, in DIR, a small program of the power-off path
#                                with this build's flags (its own test, tests/ci/)
# The game leaves through _Exit (power off, restart, fatal stops), which skips the exit handlers
# that write gcc's counters: every program of this build is linked with _Exit wrapped by a call
# that writes them first (__gcov_dump), so no source of the program knows about coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-coverage
mode=runs
probe_dir=""
case "${1:-}" in
  "") ;;
  --all) mode=all ;;
  --probe)
    mode=probe
    probe_dir=${2:?"--probe needs a directory"}
    ;;
  *)
    echo "coverage.sh: unknown setting '$1' (--all, --probe DIR)" >&2
    exit 2
    ;;
esac

# The wrapper of _Exit, compiled without counters of its own into $1.
write_exit_wrapper() {
  mkdir -p "$(dirname "$1")"
  cat >"$1.c" <<'EOF'
/* Written by scripts/coverage.sh: a coverage build's programs write their counters on _Exit. */
void __gcov_dump(void);
void __real__Exit(int status) __attribute__((noreturn));
void __wrap__Exit(int status) {
    __gcov_dump();
    __real__Exit(status);
}
EOF
  gcc -O1 -c "$1.c" -o "$1"
}
# Atomic counters: the game's threads (the disc reader, the mixer) and test programs that run
# code on several threads would otherwise lose increments, or tear a counter into a negative
# count that gcov cannot read.
coverage_compile_flags="--coverage -fprofile-update=atomic -O0 -g1"
coverage_link_flags() { echo "--coverage -Wl,--wrap=_Exit $1"; }

if [ "$mode" = probe ]; then
  # The engine's power-off call as the game makes it, through the platform's own source; a
  # stand-in report line is all it needs of the rest of the platform.
  mkdir -p "$probe_dir"
  probe_dir=$(cd "$probe_dir" && pwd)
  write_exit_wrapper "$probe_dir/exit_wrapper.o"
  cat >"$probe_dir/probe_main.cpp" <<'EOF'
#include "platform/os/os_reset.h"
#include <cstdarg>
#include <cstdio>
void OSReport(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
int main() {
    OSShutdownSystem();
}
EOF
  # shellcheck disable=SC2046,SC2086
  (cd "$probe_dir" && g++ -std=c++20 $coverage_compile_flags -I"$root" -c "$root/platform/os/os_reset.cpp" -o os_reset.o &&
    g++ -std=c++20 $coverage_compile_flags -I"$root" -c probe_main.cpp -o probe_main.o &&
    g++ -o probe os_reset.o probe_main.o $(coverage_link_flags "$probe_dir/exit_wrapper.o"))
  exec "$probe_dir/probe"
fi

scripts/deps.sh
if ! command -v gcovr >/dev/null; then
  echo "Installing: gcovr"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gcovr
fi

write_exit_wrapper "$root/$build/exit_wrapper.o"
# No benchmarks (they measure nothing here); the build type's own flags would add optimisation.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Coverage -DVELBIN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$coverage_compile_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(coverage_link_flags "$root/$build/exit_wrapper.o")" >/dev/null
# The sample runs need their program, the game and the disc; --all every test program.
targets=(--target test_sample)
[ "$mode" = all ] && targets=()
cmake --build "$build" -j "${VELBIN_COVERAGE_JOBS:-8}" "${targets[@]}"
find "$build" -name '*.gcda' -delete

export LP_NUM_THREADS=0
status=0
if [ "$mode" = all ]; then
  VELBIN_WHOLE_ROUNDS=1 ctest --test-dir "$build" -R '^test_' -j "${VELBIN_COVERAGE_JOBS:-8}" \
    --output-on-failure >"$build/coverage_tests.log" 2>&1 || status=$?
else
  # One process a run, as many at a time as the jobs: one after the other at -O0 they take the
  # better part of an hour, and the longest overran the runs' time limit on a loaded machine.
  # The counters of processes that end together are merged into the same files under a lock.
  # Unoptimised and side by side, a long run needs more than the runs' usual limit.
  export VELBIN_RUN_SECONDS=3600
  (cd "$build/tests" && DISPLAY= ./test_sample --gtest_list_tests |
    awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' |
    xargs -P "${VELBIN_COVERAGE_JOBS:-8}" -I{} sh -c \
      'log="coverage_run_$(echo "$1" | tr / _).log"
       DISPLAY= ./test_sample --gtest_brief=1 --gtest_filter="$1" >"$log" 2>&1 ||
       { echo "[  FAILED  ] $1"; cat "$log"; exit 1; }' run {}) \
    >"$build/coverage_tests.log" 2>&1 || status=$?
fi
if [ "$status" != 0 ]; then
  grep -E '^\[  FAILED  \]|tests? failed' "$build/coverage_tests.log" || tail -n 20 "$build/coverage_tests.log"
  echo "coverage.sh: some runs failed (log: $build/coverage_tests.log); the figures count what ran"
fi

gcovr --root "$root" --object-directory "$build" --filter 'game/' --filter 'engine/' --filter 'platform/' \
  --exclude-directories '.*/CompilerId.*' --json "$build/coverage.json" "$build"
python3 - "$build/coverage.json" "$mode" <<'EOF'
import json
import sys

files = json.load(open(sys.argv[1]))["files"]
folders = {}
power_off_counted = False
for entry in files:
    path = entry["file"]
    parts = path.split("/")
    lines = [l for l in entry["lines"] if not l.get("gcovr/noncode", False)]
    total = len(lines)
    run = sum(1 for l in lines if l["count"] > 0)
    # A folder of the tree: game/core, engine/render (its backend included), platform/gx; the
    # files straight in game/ count in game/ only.
    keys = [parts[0] + "/"]
    if len(parts) > 2:
        keys.append(parts[0] + "/" + parts[1])
    for key in keys:
        t, r = folders.get(key, (0, 0))
        folders[key] = (t + total, r + run)
    if path == "platform/os/os_reset.cpp":
        # The runs end by powering off: its call in the platform counts, or no counters came.
        text = open(path).read().splitlines()
        target = next(i + 1 for i, t in enumerate(text) if "leave(\"OSShutdownSystem" in t)
        power_off_counted = any(l["line_number"] == target and l["count"] > 0 for l in lines)

def row(name, t, r):
    share = 100.0 * r / t if t else 0.0
    print(f"| {name:<20} | {share:5.1f} % | {r:>6} / {t:<6} |")

print("| folder               | lines   | run / all       |")
print("|----------------------|---------|-----------------|")
for top in ("game/", "engine/", "platform/"):
    for key in sorted(k for k in folders if k.startswith(top) and k != top):
        row(key, *folders[key])
    row("**" + top + "**", *folders.get(top, (0, 0)))
all_t = sum(folders[k][0] for k in ("game/", "engine/", "platform/") if k in folders)
all_r = sum(folders[k][1] for k in ("game/", "engine/", "platform/") if k in folders)
row("**all**", all_t, all_r)
if not power_off_counted:
    print("coverage.sh: the power-off call wrote no counters; the figures are short of what ran")
    sys.exit(1)
EOF
