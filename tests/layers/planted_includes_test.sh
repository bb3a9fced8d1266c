#!/usr/bin/env bash
# The layer check must name the file and line of each planted wrong-way include, and of both
# includes of two folders of one floor planted to include each other both ways, and pass includes
# that go the right way.
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

# Each case: the including file, the included path, and whether the check must refuse it.
cases=(
  "platform/os/os.cpp|engine/ground/memory/heap.h|refuse"
  "platform/gx/gx.h|game/core/velbin_game.h|refuse"
  "engine/game/game.cpp|game/core/velbin_game.h|refuse"
  "engine/ground/memory/heap.cpp|engine/files/stream/stream.h|refuse"
  "engine/ground/math/matrix.cpp|engine/console/console_services.h|refuse"
  "engine/ground/os/os_services.cpp|engine/files/stream/stream.h|refuse"
  "engine/ground/strings/kstring.cpp|engine/actors/entity.h|refuse"
  "engine/files/text/tweak_vars.cpp|engine/script/kelvo.h|refuse"
  "engine/files/stream/async_disc.cpp|engine/console/console_services.h|refuse"
  "engine/files/text/value_text.cpp|engine/render/texture_struct.h|refuse"
  "engine/script/kelvo.cpp|engine/collision/collide_main.h|refuse"
  "engine/script/kelvo.cpp|engine/actors/actor.h|refuse"
  "engine/collision/collide_set.cpp|engine/render/model.h|refuse"
  "engine/collision/collide_set.cpp|engine/level/room.h|refuse"
  "engine/collision/bounding_volume.h|engine/level/room.h|refuse"
  "engine/render/model.cpp|engine/scene/display_list.h|refuse"
  "engine/render/render_context.cpp|engine/level/portal_set.h|refuse"
  "engine/render/backend/texture_table.cpp|engine/level/water.h|refuse"
  "engine/render/mini3d.cpp|engine/physics/geom.h|refuse"
  "engine/physics/primitive_set.cpp|engine/level/set_draw.h|refuse"
  "engine/physics/physics.cpp|engine/actors/actor.h|refuse"
  "engine/physics/physics.cpp|engine/game/game_base.h|refuse"
  "engine/physics/physics.cpp|engine/services/time/frame_time.h|refuse"
  "engine/services/time/time_factors.cpp|engine/visibility/clip_volume.h|refuse"
  "engine/services/time/time_factors.cpp|engine/game/game_base.h|refuse"
  "engine/services/fonts/engine_fonts.cpp|engine/game/game.h|refuse"
  "engine/visibility/convex_polyhedron.cpp|engine/scene/display_list.h|refuse"
  "engine/visibility/portal_visibility.h|engine/level/portal_set.h|refuse"
  "engine/scene/display_list.cpp|engine/media/sound/sound_engine.h|refuse"
  "engine/scene/display_list.h|engine/objects/gizmos/mirror_gizmo.h|refuse"
  "engine/scene/overlay.cpp|engine/game/game_base.h|refuse"
  "engine/media/sound/sound_engine.cpp|engine/console/console_services.h|refuse"
  "engine/media/anim/skeleton.cpp|engine/objects/animated/bone_sim_actor.h|refuse"
  "engine/media/effects/particle_collisions.cpp|engine/level/portal_set.h|refuse"
  "engine/media/sound/sample_cache.cpp|engine/game/game_base.h|refuse"
  "engine/console/home_button.cpp|engine/actors/actor.h|refuse"
  "engine/console/home_button.cpp|engine/game/game.h|refuse"
  "engine/console/editor/editor_tools.cpp|engine/game/game_base.h|refuse"
  "engine/actors/actor_base.cpp|engine/level/portal_set.h|refuse"
  "engine/actors/trigger.cpp|engine/game/game_base.h|refuse"
  "engine/level/breaker.cpp|engine/objects/physobj/physics_object.h|refuse"
  "engine/level/nav_mesh/nav_mesh.cpp|engine/characters/ai/ai_controller_base.h|refuse"
  "engine/level/room.cpp|engine/game/game_base.h|refuse"
  "engine/objects/physobj/platform.cpp|engine/characters/character.h|refuse"
  "engine/objects/paths/spline_path.cpp|engine/characters/character.h|refuse"
  "engine/objects/physobj/box_actor.cpp|engine/game/game_base.h|refuse"
  "engine/characters/character_body.cpp|engine/environment/glass.h|refuse"
  "engine/characters/ai/ai_node.cpp|engine/environment/water_actor.h|refuse"
  "engine/characters/character.cpp|engine/game/game_base.h|refuse"
  "engine/environment/curtain.cpp|engine/game/game.h|refuse"
  "engine/characters/character.cpp|engine/entity/actor.h|refuse"
  "engine/ground/math/matrix.cpp|engine/ground/diagnostics/fatal.h|accept"
  "engine/ground/math/closest_point.cpp|engine/ground/os/os_services.h|accept"
  "engine/ground/strings/kvarray.h|engine/ground/memory/heap.h|accept"
  "engine/ground/memory/heap.cpp|platform/os/os.h|accept"
  "engine/actors/entity.cpp|engine/files/text/reader.h|accept"
  "engine/script/kelvo.cpp|engine/files/text/tweak_vars.h|accept"
  "engine/collision/collide_set.cpp|engine/collision/bounding_volume.h|accept"
  "engine/render/waveform.cpp|engine/script/kelvo.h|accept"
  "engine/render/model.cpp|engine/collision/collision_mesh.h|accept"
  "engine/physics/geom_container.cpp|engine/render/model.h|accept"
  "engine/level/set_draw.cpp|engine/physics/geom.h|accept"
  "engine/game/views/baseview.cpp|engine/game/game_base.h|accept"
  "engine/visibility/portal_visibility.h|engine/visibility/clip_volume.h|accept"
  "engine/scene/display_list.h|engine/visibility/portal_visibility.h|accept"
  "engine/media/anim/skeleton.cpp|engine/media/sound/sound_classes.h|accept"
  "engine/media/effects/particle_system.cpp|engine/media/anim/deformable_model_instance.h|accept"
  "engine/console/editor/editor_tools.cpp|engine/console/logical_controls.h|accept"
  "engine/actors/trigger.cpp|engine/scene/game_view.h|accept"
  "engine/characters/ai/ai_node.cpp|engine/actors/property_rows.h|accept"
  "engine/level/portal_set.cpp|engine/level/nav_mesh/nav_mesh.h|accept"
  "engine/objects/physobj/platform.cpp|engine/objects/paths/camera_path_actor.h|accept"
  "engine/environment/curtain.cpp|engine/characters/character.h|accept"
  "engine/game/views/game_view.cpp|engine/game/game.h|accept"
  "engine/game/game.cpp|engine/objects/gizmos/mirror_gizmo.h|accept"
  "engine/game/tools/autorun.cpp|engine/game/game_base.h|accept"
  "game/core/velbin_game.cpp|engine/game/game.h|accept"
  "game/core/velbin_game_hooks.cpp|game/tower/tower_classes.h|refuse"
  "game/core/level_table.cpp|game/skydiving/skydiving_classes.h|refuse"
  "game/audio/music_names.cpp|game/tower/velbin_tower.h|refuse"
  "game/tower/tower_classes.cpp|game/skydiving/skydiving_classes.h|refuse"
  "game/skydiving/skydiving_classes.cpp|game/bosses/boss_classes.h|refuse"
  "game/ui/cobrisk_2d.cpp|game/screens/screen_mgr.h|refuse"
  "game/tower/tower_classes.cpp|game/bosses/boss_classes.h|accept"
  "game/skydiving/bosses/sky_boss_classes.cpp|game/skydiving/skydiving_classes.h|accept"
  "game/game_classes.cpp|game/tower/tower_classes.h|accept"
  "game/screens/screen_mgr.cpp|game/ui/cobrisk_2d.h|accept"
  "game/tower/tower_classes.cpp|game/core/core_classes.h|accept"
  "game/skydiving/skydiving_game_type.cpp|game/audio/music_names.h|accept"
  "engine/render/material.cpp|tools/content/material_writer.h|refuse"
  "game/core/level_table.cpp|tools/content/level_table_writer.h|refuse"
  "tools/content/font_writer.cpp|tests/support/temp_disc.h|refuse"
  "tools/content/level_table_writer.cpp|game/core/level_table.h|refuse"
  "tools/mkdisc/mkdisc.cpp|tests/support/temp_disc.h|refuse"
  "tools/content/font_writer.cpp|platform/os/os_font_glyphs.h|accept"
  "tools/content/kelvo_asm.cpp|engine/script/kelvo.h|accept"
  "tools/mkdisc/mkdisc.cpp|game/core/level_table.h|accept"
)

for c in "${cases[@]}"; do
  IFS='|' read -r file target verdict <<<"$c"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")" "$tree/platform" "$tree/engine" "$tree/game" "$tree/tools"
  # The planted include sits on line 3, after a comment and a blank line.
  printf '// planted\n\n#include "%s"\n' "$target" >"$tree/$file"
  out="$(bash "$check" "$tree" 2>&1)"
  status=$?
  if [ "$verdict" = refuse ]; then
    if [ $status -eq 0 ] || ! grep -q "^$file:3: includes \"$target\"" <<<"$out"; then
      echo "FAIL: $file including $target was not refused with its file and line: $out"
      fail=1
    fi
  elif [ $status -ne 0 ]; then
    echo "FAIL: $file including $target was refused: $out"
    fail=1
  fi
done

# Each pair case: two planted includes, one each way between two parts of one floor, and whether
# the check must refuse them, naming both files and lines, or pass them (a pair the plan allows, or
# two parts of one subsystem's floor).
pair_cases=(
  "engine/objects/physobj/prop.cpp|engine/objects/animated/animated_model.h|engine/objects/animated/animated_model.cpp|engine/objects/physobj/prop.h|refuse"
  "engine/media/sound/sound_engine.cpp|engine/media/anim/skeleton.h|engine/media/anim/skeleton.cpp|engine/media/sound/sound_classes.h|refuse"
  "engine/level/portal_set.cpp|engine/level/nav_mesh/nav_mesh.h|engine/level/nav_mesh/nav_mesh.cpp|engine/level/room.h|refuse"
  "engine/game/tools/dev_menu.cpp|engine/game/views/view_list.h|engine/game/views/game_view.cpp|engine/game/tools/dev_menu.h|refuse"
  "engine/console/editor/editor_tools.cpp|engine/console/logical_controls.h|engine/console/logical_controls.cpp|engine/console/editor/editor_tools.h|refuse"
  "engine/game/game.cpp|engine/game/tools/dev_menu.h|engine/game/tools/autorun.cpp|engine/game/game_base.h|accept"
  "engine/files/stream/stream.cpp|engine/files/codec/codec.h|engine/files/codec/bitstream.cpp|engine/files/stream/stream.h|accept"
  "engine/render/backend/texture.cpp|engine/render/texture_format.h|engine/render/mini3d.cpp|engine/render/backend/api_table.h|accept"
  "engine/characters/ai/ai_node.cpp|engine/characters/character.h|engine/characters/human.cpp|engine/characters/ai/ai_node.h|accept"
  "engine/collision/collide_set.cpp|engine/collision/bounding_volume.h|engine/collision/bounding_volume.h|engine/collision/collide_primitive.h|accept"
)

for c in "${pair_cases[@]}"; do
  IFS='|' read -r file1 target1 file2 target2 verdict <<<"$c"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file1")" "$tree/$(dirname "$file2")" "$tree/platform" "$tree/engine" "$tree/game" \
    "$tree/tools"
  printf '// planted\n\n#include "%s"\n' "$target1" >"$tree/$file1"
  printf '// planted\n\n#include "%s"\n' "$target2" >"$tree/$file2"
  out="$(bash "$check" "$tree" 2>&1)"
  status=$?
  if [ "$verdict" = refuse ]; then
    if [ $status -eq 0 ] || ! grep -q "^$file1:3: includes \"$target1\"" <<<"$out" ||
      ! grep -q "^$file2:3: includes \"$target2\"" <<<"$out"; then
      echo "FAIL: $file1 and $file2 including each other's folders were not refused with both files and lines: $out"
      fail=1
    fi
  elif [ $status -ne 0 ]; then
    echo "FAIL: $file1 and $file2 including each other's folders were refused: $out"
    fail=1
  fi
done

# An engine source outside every floor's folder is named, whatever it includes.
tree="$work/tree"
rm -rf "$tree"
mkdir -p "$tree/engine/runtime" "$tree/platform" "$tree/game" "$tree/tools"
printf '// planted\n' >"$tree/engine/runtime/stray.cpp"
out="$(bash "$check" "$tree" 2>&1)"
if [ $? -eq 0 ] || ! grep -q "^engine/runtime/stray.cpp: stands outside the engine's floors" <<<"$out"; then
  echo "FAIL: engine/runtime/stray.cpp outside the floors was not named: $out"
  fail=1
fi

[ $fail -eq 0 ] && echo "planted includes: every case as expected"
exit $fail
