#!/usr/bin/env bash
# The props' fixed display sort bias is a build option (VELBIN_PROP_SORT_BIAS, on by default).
# The main build compiles it on; this compiles every source the option reaches with it off:
# those of the engine and the game that name it or include, directly or through other headers,
# the prop's header. Only their objects are built, not the whole tree a second time (a test
# object would need the tests' shared precompiled header and, with it, every library).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-noprop
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELBIN_PROP_SORT_BIAS=OFF -DVELBIN_UNITY=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_OPTIMIZE_DEPENDENCIES=ON >/dev/null
objects=$(python3 - "$build" <<'PY'
import json, os, re, sys
build = sys.argv[1]
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
files = {}
for top in ("app", "bench", "engine", "game", "tests"):
    for root, _, names in os.walk(top):
        for n in names:
            if n.endswith((".h", ".cpp")):
                p = os.path.join(root, n)
                with open(p, encoding="utf-8", errors="replace") as f:
                    files[p] = f.read()
reached = {"engine/objects/physobj/prop.h"}
grown = True
while grown:
    grown = False
    for p, text in files.items():
        if p.endswith(".h") and p not in reached and reached & set(include.findall(text)):
            reached.add(p)
            grown = True
sources = {p for p, text in files.items() if p.endswith(".cpp") and not p.startswith(("tests/", "bench/")) and
           ("VELBIN_PROP_SORT_BIAS" in text or reached & set(include.findall(text)))}
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    if os.path.relpath(entry["file"]) in sources:
        print(re.search(r"\s-o\s+(\S+)", entry["command"]).group(1))
PY
)
[ -n "$objects" ] || { echo "no source reaches the prop option: check the header names above"; exit 1; }
# shellcheck disable=SC2086 # one object path per word
cmake --build "$build" -j "$(nproc)" --target $objects
echo "Sources the prop option reaches compile with it off: $(echo "$objects" | wc -w) objects"
# Without the tests the benchmarks compile the support sources they name themselves: a name
# left behind by a moved file fails the configure.
cmake -S . -B build-notests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELBIN_TESTS=OFF >/dev/null
echo "The tree configures without its tests"
