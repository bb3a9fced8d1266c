#!/usr/bin/env bash
# Fails when a program holds a symbol the game library defines: the engine's and the platform's
# test programs link the test title, never an object of the game.
# Usage: check_engine_links.sh GAME_LIBRARY ENGINE_LIBRARY PROGRAM...
set -euo pipefail
library="$1"
engine="$2"
shift 2
# The game's own definitions: strong global code and data. Weak symbols (inline functions and
# templates of engine headers) may be defined by both and say nothing, and so do the few the
# engine calls of any title (its game object and hooks), which the test title defines too.
game_symbols="$(mktemp)"
title_symbols="$(mktemp)"
trap 'rm -f "$game_symbols" "$title_symbols"' EXIT
# (Under AddressSanitizer each global also has its "__odr_asan." indicator.)
nm --undefined-only "$engine" 2>/dev/null | awk '{print $NF; print "__odr_asan." $NF}' | sort -u >"$title_symbols"
nm --defined-only "$library" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort -u |
  comm -23 - "$title_symbols" >"$game_symbols"
if [ ! -s "$game_symbols" ]; then
  echo "link check: no symbols read from $library" >&2
  exit 1
fi
bad=0
for program in "$@"; do
  found="$(nm --defined-only "$program" | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort -u | comm -12 - "$game_symbols")"
  if [ -n "$found" ]; then
    echo "$program holds symbols of the game library:"
    head -n 10 <<<"$found" | c++filt | sed 's/^/  /'
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  exit 1
fi
echo "link check: $# programs hold no symbol of the game library"
