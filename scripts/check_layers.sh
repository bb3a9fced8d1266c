#!/usr/bin/env bash
# Fails, naming file and line, on an include that goes the wrong way between layers:
#   platform/ includes nothing of engine/ or game/;
#   engine/ includes nothing of game/;
#   the ground floor (diagnostics, memory, math, strings and containers) includes only itself
#   and the platform;
#   file formats under engine/files include nothing of the entity and script layer.
# Usage: check_layers.sh [ROOT]   (ROOT defaults to the repository)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

ground='^(engine/runtime/diagnostics|engine/runtime/memory|engine/math|engine/files/strings)/'

# Prints "file:line:target" for every project include in the given folders.
includes() {
  find "$@" \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null |
    xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
    sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1:\2:\3/'
}

bad=0
while IFS=: read -r file line target; do
  rule=""
  case "$file" in
    platform/*)
      [[ "$target" =~ ^(engine|game)/ ]] && rule="the platform layer includes nothing of engine/ or game/" ;;
    engine/*)
      if [[ "$target" =~ ^game/ ]]; then
        rule="the engine includes nothing of game/"
      elif [[ "$file" =~ $ground ]] && [[ "$target" =~ ^(engine|game)/ ]] && ! [[ "$target" =~ $ground ]]; then
        rule="the ground floor includes only itself and the platform"
      elif [[ "$file" =~ ^engine/files/ ]] && [[ "$target" =~ ^engine/entity/ ]]; then
        rule="file formats include nothing of the entity and script layer"
      fi ;;
  esac
  if [ -n "$rule" ]; then
    echo "$file:$line: includes \"$target\": $rule"
    bad=1
  fi
done < <(includes platform engine)

if [ "$bad" -ne 0 ]; then
  echo "layer check: wrong-way includes found" >&2
  exit 1
fi
echo "layer check: all includes go one way"
