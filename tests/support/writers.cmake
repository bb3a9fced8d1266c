# The test writers, velbin_test_writers: the sources of tests/support that assert through no
# GoogleTest, so that the fuzz targets link them as well as the tests (the fixtures, the shared
# checks, the entity text helpers and the sample runs' checks do assert, and the test title
# stands in for the game in the engine's tests). Included by tests/ and, when the tests are not
# configured, by tests/fuzz/; it leaves the remaining support sources in velbin_support_srcs and
# the title's in velbin_title_srcs.
set(velbin_support_dir ${CMAKE_SOURCE_DIR}/tests/support)
file(GLOB_RECURSE velbin_support_srcs CONFIGURE_DEPENDS ${velbin_support_dir}/*.cpp)
file(GLOB velbin_title_srcs CONFIGURE_DEPENDS ${velbin_support_dir}/title/*.cpp)
list(REMOVE_ITEM velbin_support_srcs ${velbin_title_srcs})
# Xlib's macros (None, Status, Bool) would leak into the sources batched after it.
set_source_files_properties(${velbin_support_dir}/x_window_shot.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set(velbin_writer_srcs ${velbin_support_srcs})
list(FILTER velbin_writer_srcs EXCLUDE REGEX "(_fixture|_checks|entity_text|sample_run|golden_picture)\\.cpp$")
list(REMOVE_ITEM velbin_support_srcs ${velbin_writer_srcs})
# Object files, not archives: support defines symbols the engine needs (the test region), which
# an archive scanned before the engine library would not supply.
add_library(velbin_test_writers OBJECT ${velbin_writer_srcs})
