#!/usr/bin/env bash
# Fails, naming file and line, on an include that goes the wrong way between layers and floors
# (docs/architecture.md draws the plan):
#   platform/ includes nothing of engine/ or game/;
#   engine/ includes nothing of game/;
#   inside the engine, a file includes only its own floor and the floors below it; a file's floor
#   is its first folder under engine/, and the floors stand in the order of `floors` below;
#   every engine source lies in a floor's folder;
#   two parts of one floor (its sub-folders, and the files at its root as one more part) never
#   include each other both ways, besides the pairs listed below with docs/architecture.md's
#   reasons; the parts of the file formats' floor and of the render floor are one subsystem's
#   and are not held apart;
#   inside the game, the core and the sound tables (audio) include no mode, the modes (the tower
#   with its bosses, sky-diving) include no other mode, and the UI library includes nothing of the
#   screens;
#   the program's layers (platform/, engine/, game/) include nothing of tools/; the content
#   pipeline (tools/) includes nothing of tests/, and its writer library (tools/content)
#   nothing of game/ (tests of the engine use it without the game).
# Usage: check_layers.sh [ROOT]   (ROOT defaults to the repository)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The engine's floors, bottom up, by folder: engine/<floor>/[<part>/]file.
floors=(ground files script collision render physics services visibility scene media console actors level
  objects characters environment game)
# Floors whose sub-folders are the parts of one subsystem, read as one part.
one_part_floors=(files render)

# The parts of one floor that still include each other both ways ("floor:part:part", parts in
# name order, the files at a floor's root named after the floor); docs/architecture.md gives each
# its reason.
allowed_pairs=(
  "characters:ai:characters"
  "game:game:tools"
)

# Sets floor to the index of the path's engine floor (-1 when its first folder is none) and
# part to its part of that floor.
engine_floor() {
  local rest="${1#engine/}" name i
  name="${rest%%/*}"
  floor=-1
  for i in "${!floors[@]}"; do
    [ "${floors[$i]}" = "$name" ] && floor=$i
  done
  rest="${rest#*/}"
  if [[ "$rest" == */* ]] && [[ ! " ${one_part_floors[*]} " == *" $name "* ]]; then
    part="${rest%%/*}"
  else
    part="$name"
  fi
}

# The game's modes, by folder; a mode includes no other mode and the core includes none.
game_mode() {
  case "$1" in
    game/tower/* | game/bosses/*) mode=tower ;;
    game/skydiving/*) mode=skydiving ;;
    *) mode="" ;;
  esac
}

# Prints "file:line:target" for every project include in the given folders.
includes() {
  find "$@" \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null |
    xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
    sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1:\2:\3/'
}

bad=0
# Includes between two parts of one floor: "floor:from:to" -> the first "file:line:target".
declare -A same_floor=()
while IFS=: read -r file line target; do
  rule=""
  if [[ "$file" =~ ^(platform|engine|game)/ ]] && [[ "$target" =~ ^tools/ ]]; then
    rule="the program includes nothing of the content pipeline in tools/"
  fi
  case "$file" in
    tools/*)
      if [[ "$target" =~ ^tests/ ]]; then
        rule="the content pipeline includes nothing of tests/"
      elif [[ "$file" =~ ^tools/content/ ]] && [[ "$target" =~ ^game/ ]]; then
        rule="the content library includes nothing of game/"
      fi ;;
    platform/*)
      [[ "$target" =~ ^(engine|game)/ ]] && rule="the platform layer includes nothing of engine/ or game/" ;;
    engine/*)
      if [[ "$target" =~ ^game/ ]]; then
        rule="the engine includes nothing of game/"
      elif [[ "$target" =~ ^engine/ ]]; then
        engine_floor "$file"
        from=$floor
        a=$part
        engine_floor "$target"
        if [ "$from" -lt 0 ]; then
          : # the file itself is named below, as standing outside the floors
        elif [ "$floor" -lt 0 ]; then
          rule="the path stands outside the engine's floors"
        elif [ "$floor" -gt "$from" ]; then
          rule="the ${floors[$from]} floor includes nothing of the ${floors[$floor]} floor above it"
        elif [ "$floor" -eq "$from" ]; then
          key="${floors[$from]}:$a:$part"
          if [ "$a" != "$part" ] && [ -z "${same_floor[$key]:-}" ]; then
            same_floor[$key]="$file:$line:$target"
          fi
        fi
      fi ;;
    game/*)
      game_mode "$target"
      to=$mode
      game_mode "$file"
      if [ -n "$to" ] && [[ "$file" =~ ^game/core/ ]]; then
        rule="the game's core includes no mode"
      elif [ -n "$to" ] && [[ "$file" =~ ^game/audio/ ]]; then
        rule="the game's sound tables include no mode"
      elif [ -n "$to" ] && [ -n "$mode" ] && [ "$to" != "$mode" ]; then
        rule="a mode of the game includes no other mode"
      elif [[ "$file" =~ ^game/ui/ ]] && [[ "$target" =~ ^game/screens/ ]]; then
        rule="the UI library includes nothing of the screens"
      fi ;;
  esac
  if [ -n "$rule" ]; then
    echo "$file:$line: includes \"$target\": $rule"
    bad=1
  fi
done < <(includes platform engine game tools)

# Every engine source stands in a floor's folder, so that its path says its floor.
while IFS= read -r -d '' file; do
  engine_floor "$file"
  if [ "$floor" -lt 0 ]; then
    echo "$file: stands outside the engine's floors (${floors[*]})"
    bad=1
  fi
done < <(find engine \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)

# Two parts of one floor that include each other both ways: each way's first include is named.
for key in "${!same_floor[@]}"; do
  IFS=: read -r name a b <<<"$key"
  back="$name:$b:$a"
  [ -n "${same_floor[$back]:-}" ] && [[ "$a" < "$b" ]] || continue
  allowed=0
  for pair in "${allowed_pairs[@]}"; do
    [ "$pair" = "$key" ] && allowed=1
  done
  [ "$allowed" -eq 1 ] && continue
  for way in "$key" "$back"; do
    IFS=: read -r file line target <<<"${same_floor[$way]}"
    echo "$file:$line: includes \"$target\": the $a and $b parts of the $name floor include each other both ways"
  done
  bad=1
done

if [ "$bad" -ne 0 ]; then
  echo "layer check: wrong-way includes found" >&2
  exit 1
fi
echo "layer check: all includes go one way"
