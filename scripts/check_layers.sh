#!/usr/bin/env bash
# Fails, naming file and line, on an include that goes the wrong way between layers and floors
# (docs/architecture.md draws the plan):
#   platform/ includes nothing of engine/ or game/;
#   engine/ includes nothing of game/;
#   inside the engine, a file includes only its own floor and the floors below it, from the
#   ground up: ground (diagnostics, memory, the OS calls, math, strings and containers), files,
#   the script machine, collision (with the triangle tree's header), render, physics, the game
#   object's services (its clock and time factors, the fonts), the level's visibility geometry,
#   the scene, sound with animation and effects, the console with the editor tools, the actors,
#   the level, the placed objects, the characters with the AI, the environment actors, and the
#   game object with the views that draw its frame;
#   two folders on one floor never include each other both ways, besides the pairs listed below
#   with docs/architecture.md's reasons;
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

# The engine's floors, bottom up: a path's floor is the first whose pattern matches it.
floor_names=(ground files script collision render physics services visibility scene media console actors level
  objects characters environment game)
floor_patterns=(
  '^engine/(runtime/(diagnostics|memory|os)|math|files/strings)/'
  '^engine/files/'
  '^engine/entity/script/'
  '^engine/(collision/|world/bounding_volume\.h$)'
  '^engine/render/'
  '^engine/physics/'
  '^engine/runtime/(time|fonts)/'
  '^engine/world/visibility/'
  '^engine/scene/[^/]*$'
  '^engine/(sound/|effects/|anim/[^/]*$)'
  '^engine/runtime/(console|editor)/'
  '^engine/(entity/|envactors/property_rows\.)'
  '^engine/(world/|ai/nav_mesh/)'
  '^engine/(physobj/|anim/actors/|characters/paths/|scene/gizmos/)'
  '^engine/(characters/|ai/)'
  '^engine/envactors/'
  '^engine/'
)

# The folders of one floor that still include each other both ways ("floor:folder:folder",
# folders in name order); docs/architecture.md gives each its reason.
allowed_pairs=(
  "collision:collision:world"
  "characters:ai:characters"
)

# Sets floor to the index of the path's engine floor.
engine_floor() {
  local i
  for i in "${!floor_patterns[@]}"; do
    if [[ "$1" =~ ${floor_patterns[$i]} ]]; then
      floor=$i
      return
    fi
  done
  floor=-1
}

# The engine folder a path lies in (engine/<folder>/...).
engine_folder() {
  folder="${1#engine/}"
  folder="${folder%%/*}"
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
# Includes between two folders of one floor: "floor:from:to" -> the first "file:line:target".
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
        engine_floor "$target"
        if [ "$floor" -gt "$from" ]; then
          rule="the ${floor_names[$from]} floor includes nothing of the ${floor_names[$floor]} floor above it"
        elif [ "$floor" -eq "$from" ]; then
          engine_folder "$file"
          a=$folder
          engine_folder "$target"
          key="${floor_names[$from]}:$a:$folder"
          if [ "$a" != "$folder" ] && [ -z "${same_floor[$key]:-}" ]; then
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

# Two folders of one floor that include each other both ways: each way's first include is named.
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
    echo "$file:$line: includes \"$target\": the $a and $b folders of the $name floor include each other both ways"
  done
  bad=1
done

if [ "$bad" -ne 0 ]; then
  echo "layer check: wrong-way includes found" >&2
  exit 1
fi
echo "layer check: all includes go one way"
