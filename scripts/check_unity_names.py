#!/usr/bin/env python3
"""Refuses a file-local function (in an anonymous namespace, or static) that two sources of one
unity batch both define: a library folder, a test program or tests/support compiles as one
translation unit (VELBIN_UNITY_BATCH 0), where two such functions of one name become overloads
of each other and a call may silently take the other file's. Two of one signature fail to
compile anyway; this catches the ones that do not.

    check_unity_names.py [ROOT]     prints "UNIT: NAME in FILE, FILE" per clash; status 1 if any
"""
import collections
import json
import os
import subprocess
import sys

# GoogleTest's macros read as functions to ctags.
NOT_FUNCTIONS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P"}


def batch_of(path):
    """The batch a source compiles in, as CMake forms them: a folder's library, a test program
    per tested folder, the test support, a benchmark or a fuzz target on its own; an engine
    floor's library and its test program, a batch per part (a sub-folder, or the floor's own
    files)."""
    parts = path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "/".join(parts[:3] if len(parts) > 3 else parts[:2])
    if parts[0] in ("game", "tools") and len(parts) > 2:
        return "/".join(parts[:2])
    if parts[0] == "tests" and len(parts) > 2:
        if parts[1] == "engine" and len(parts) > 3:
            return "/".join(parts[:4] if len(parts) > 4 else parts[:3])
        if parts[1] == "game" and len(parts) > 3:
            return "/".join(parts[:3])
        if parts[1] in ("fuzz", "ci"):
            return path
        return "/".join(parts[:2])
    if parts[0] == "bench":
        return path
    return parts[0] if len(parts) > 1 else path


def main():
    os.chdir(sys.argv[1] if len(sys.argv) > 1 else ".")
    sources = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.cpp"],
                             capture_output=True, text=True, check=True).stdout.split()
    if not sources:
        return 0
    tags = subprocess.run(["ctags", "--output-format=json", "--fields=+ZKSE", "--fields-c++=+{properties}",
                           "--c++-kinds=f", "--language-force=C++", "-o", "-", *sources],
                          capture_output=True, text=True, check=True).stdout
    defined = collections.defaultdict(lambda: collections.defaultdict(set))
    for line in tags.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or tag["name"] in NOT_FUNCTIONS:
            continue
        scope = tag.get("scope", "")
        in_anonymous = tag.get("scopeKind") == "namespace" and scope.startswith("__anon")
        is_static = not scope and "static" in tag.get("properties", "").split(",")
        if in_anonymous or is_static:
            defined[batch_of(tag["path"])][tag["name"]].add(tag["path"])
    clashes = 0
    for batch in sorted(defined):
        for name, files in sorted(defined[batch].items()):
            if len(files) > 1:
                clashes += 1
                print(f"{batch}: {name} in {', '.join(sorted(files))}")
    if clashes:
        print("Name each file-local function after what it does in its file, or share one from a header.")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
