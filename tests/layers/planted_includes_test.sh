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
  "platform/os/os.cpp|engine/runtime/memory/heap.h|refuse"
  "platform/gx/gx.h|game/core/velbin_game.h|refuse"
  "engine/runtime/game.cpp|game/core/velbin_game.h|refuse"
  "engine/runtime/memory/heap.cpp|engine/files/stream/stream.h|refuse"
  "engine/math/matrix.cpp|engine/runtime/console/console_services.h|refuse"
  "engine/runtime/os/os_services.cpp|engine/files/stream/stream.h|refuse"
  "engine/files/strings/kstring.cpp|engine/entity/entity.h|refuse"
  "engine/files/text/tweak_vars.cpp|engine/entity/script/kelvo.h|refuse"
  "engine/files/stream/async_disc.cpp|engine/runtime/console/console_services.h|refuse"
  "engine/files/text/value_text.cpp|engine/render/texture_struct.h|refuse"
  "engine/entity/script/kelvo.cpp|engine/collision/collide_main.h|refuse"
  "engine/entity/script/kelvo.cpp|engine/entity/actor.h|refuse"
  "engine/collision/collide_set.cpp|engine/render/model.h|refuse"
  "engine/collision/collide_set.cpp|engine/world/room.h|refuse"
  "engine/world/bounding_volume.h|engine/world/room.h|refuse"
  "engine/render/model.cpp|engine/scene/display_list.h|refuse"
  "engine/render/render_context.cpp|engine/world/portal_set.h|refuse"
  "engine/render/backend/texture_table.cpp|engine/world/water.h|refuse"
  "engine/render/mini3d.cpp|engine/physics/geom.h|refuse"
  "engine/physics/primitive_set.cpp|engine/world/set_draw.h|refuse"
  "engine/physics/physics.cpp|engine/entity/actor.h|refuse"
  "engine/physics/physics.cpp|engine/runtime/game_base.h|refuse"
  "engine/physics/physics.cpp|engine/runtime/time/frame_time.h|refuse"
  "engine/runtime/time/time_factors.cpp|engine/world/visibility/clip_volume.h|refuse"
  "engine/runtime/time/time_factors.cpp|engine/runtime/game_base.h|refuse"
  "engine/runtime/fonts/engine_fonts.cpp|engine/runtime/game.h|refuse"
  "engine/world/visibility/convex_polyhedron.cpp|engine/scene/display_list.h|refuse"
  "engine/world/visibility/portal_visibility.h|engine/world/portal_set.h|refuse"
  "engine/scene/display_list.cpp|engine/sound/sound_engine.h|refuse"
  "engine/scene/display_list.h|engine/scene/gizmos/mirror_gizmo.h|refuse"
  "engine/scene/overlay.cpp|engine/runtime/game_base.h|refuse"
  "engine/sound/sound_engine.cpp|engine/runtime/console/console_services.h|refuse"
  "engine/anim/skeleton.cpp|engine/anim/actors/bone_sim_actor.h|refuse"
  "engine/effects/particle_collisions.cpp|engine/world/portal_set.h|refuse"
  "engine/sound/sample_cache.cpp|engine/runtime/game_base.h|refuse"
  "engine/runtime/console/home_button.cpp|engine/entity/actor.h|refuse"
  "engine/runtime/console/home_button.cpp|engine/runtime/game.h|refuse"
  "engine/runtime/editor/editor_tools.cpp|engine/runtime/game_base.h|refuse"
  "engine/entity/actor_base.cpp|engine/world/portal_set.h|refuse"
  "engine/entity/trigger.cpp|engine/runtime/game_base.h|refuse"
  "engine/world/breaker.cpp|engine/physobj/physics_object.h|refuse"
  "engine/ai/nav_mesh/nav_mesh.cpp|engine/ai/ai_controller_base.h|refuse"
  "engine/world/room.cpp|engine/runtime/game_base.h|refuse"
  "engine/physobj/platform.cpp|engine/characters/character.h|refuse"
  "engine/characters/paths/spline_path.cpp|engine/characters/character.h|refuse"
  "engine/physobj/box_actor.cpp|engine/runtime/game_base.h|refuse"
  "engine/characters/character_body.cpp|engine/envactors/glass.h|refuse"
  "engine/ai/ai_node.cpp|engine/envactors/water_actor.h|refuse"
  "engine/characters/character.cpp|engine/runtime/game_base.h|refuse"
  "engine/envactors/curtain.cpp|engine/runtime/game.h|refuse"
  "engine/math/matrix.cpp|engine/runtime/diagnostics/fatal.h|accept"
  "engine/math/closest_point.cpp|engine/runtime/os/os_services.h|accept"
  "engine/files/strings/kvarray.h|engine/runtime/memory/heap.h|accept"
  "engine/runtime/memory/heap.cpp|platform/os/os.h|accept"
  "engine/entity/entity.cpp|engine/files/text/reader.h|accept"
  "engine/entity/script/kelvo.cpp|engine/files/text/tweak_vars.h|accept"
  "engine/collision/collide_set.cpp|engine/world/bounding_volume.h|accept"
  "engine/render/waveform.cpp|engine/entity/script/kelvo.h|accept"
  "engine/render/model.cpp|engine/collision/collision_mesh.h|accept"
  "engine/physics/geom_container.cpp|engine/render/model.h|accept"
  "engine/world/set_draw.cpp|engine/physics/geom.h|accept"
  "engine/scene/views/baseview.cpp|engine/runtime/game_base.h|accept"
  "engine/world/visibility/portal_visibility.h|engine/world/visibility/clip_volume.h|accept"
  "engine/scene/display_list.h|engine/world/visibility/portal_visibility.h|accept"
  "engine/anim/skeleton.cpp|engine/sound/sound_classes.h|accept"
  "engine/effects/particle_system.cpp|engine/anim/deformable_model_instance.h|accept"
  "engine/runtime/editor/editor_tools.cpp|engine/runtime/console/logical_controls.h|accept"
  "engine/entity/trigger.cpp|engine/scene/game_view.h|accept"
  "engine/ai/ai_node.cpp|engine/envactors/property_rows.h|accept"
  "engine/world/portal_set.cpp|engine/ai/nav_mesh/nav_mesh.h|accept"
  "engine/physobj/platform.cpp|engine/characters/paths/camera_path_actor.h|accept"
  "engine/envactors/curtain.cpp|engine/characters/character.h|accept"
  "engine/scene/views/game_view.cpp|engine/runtime/game.h|accept"
  "engine/runtime/game.cpp|engine/scene/gizmos/mirror_gizmo.h|accept"
  "engine/runtime/tools/autorun.cpp|engine/runtime/game_base.h|accept"
  "game/core/velbin_game.cpp|engine/runtime/game.h|accept"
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
  "tools/content/kelvo_asm.cpp|engine/entity/script/kelvo.h|accept"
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

# Each pair case: two planted includes, one each way between two folders of one floor, and whether
# the check must refuse them, naming both files and lines, or pass them (a pair the plan allows, or
# two parts of one folder).
pair_cases=(
  "engine/physobj/prop.cpp|engine/anim/actors/animated_model.h|engine/anim/actors/animated_model.cpp|engine/physobj/prop.h|refuse"
  "engine/sound/sound_engine.cpp|engine/anim/skeleton.h|engine/anim/skeleton.cpp|engine/sound/sound_classes.h|refuse"
  "engine/world/portal_set.cpp|engine/ai/nav_mesh/nav_mesh.h|engine/ai/nav_mesh/nav_mesh.cpp|engine/world/room.h|refuse"
  "engine/runtime/tools/dev_menu.cpp|engine/scene/views/view_list.h|engine/scene/views/game_view.cpp|engine/runtime/game.h|refuse"
  "engine/runtime/editor/editor_tools.cpp|engine/runtime/console/logical_controls.h|engine/runtime/console/logical_controls.cpp|engine/runtime/editor/editor_tools.h|accept"
  "engine/ai/ai_node.cpp|engine/characters/character.h|engine/characters/human.cpp|engine/ai/ai_node.h|accept"
  "engine/collision/collide_set.cpp|engine/world/bounding_volume.h|engine/world/bounding_volume.h|engine/collision/collide_primitive.h|accept"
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

[ $fail -eq 0 ] && echo "planted includes: every case as expected"
exit $fail
