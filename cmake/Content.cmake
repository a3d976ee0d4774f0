# The content the game carries: the level sequence made and proven by shelfwise-levelgen and the item
# packs of assets/packs, packed into encrypted archives with their index by shelfwise-pack (the same
# pipeline a server's content goes through). It is part of the default build and of the install
# (<prefix>/share/shelfwise/content), where the game's embedded backend serves it.
#
# The archive password is made once per build folder from the system's random source and shipped as
# the setting file `archive-password` beside the archives: never compiled in.
set(SHELFWISE_CONTENT_LEVELS 200 CACHE STRING "Levels in the content the game carries")
option(SHELFWISE_CONTENT "Build the content the game carries (part of the install)" ON)

set(shelfwise_content_dir ${PROJECT_BINARY_DIR}/content/embedded)
set(shelfwise_levels_dir ${PROJECT_BINARY_DIR}/content/levels)  # the level files, before packing
if(SHELFWISE_CONTENT AND TARGET shelfwise-levelgen AND TARGET shelfwise-pack)
  set(content_root ${PROJECT_BINARY_DIR}/content)
  set(password_file ${shelfwise_content_dir}/archive-password)
  if(NOT EXISTS ${password_file})
    file(MAKE_DIRECTORY ${shelfwise_content_dir})
    file(READ /dev/urandom random_bytes LIMIT 16 HEX)
    string(LENGTH "${random_bytes}" random_length)
    if(NOT random_length EQUAL 32)
      message(FATAL_ERROR "cannot read 16 random bytes for the content's archive password")
    endif()
    file(WRITE ${password_file} "${random_bytes}\n")
  endif()
  # Rewritten only when the count changes, so a new count remakes the levels.
  file(CONFIGURE OUTPUT ${content_root}/levels.count CONTENT "${SHELFWISE_CONTENT_LEVELS}\n")
  set(levels_dir ${shelfwise_levels_dir})
  add_custom_command(
    OUTPUT ${content_root}/levels.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${levels_dir}
    COMMAND shelfwise-levelgen generate --count ${SHELFWISE_CONTENT_LEVELS} --out ${levels_dir}
    # Every level's own winning line must win on the model and its timer be fair, or nothing ships.
    COMMAND shelfwise-levelgen verify ${levels_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${content_root}/levels.stamp
    DEPENDS shelfwise-levelgen ${content_root}/levels.count
    COMMENT "Making, proving and verifying the game's ${SHELFWISE_CONTENT_LEVELS} levels"
    VERBATIM)
  file(GLOB pack_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/packs/*.json)
  add_custom_command(
    OUTPUT ${shelfwise_content_dir}/content-index.json
    COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/RunQuiet.cmake -- $<TARGET_FILE:shelfwise-pack> build
            --packs ${PROJECT_SOURCE_DIR}/assets/packs --levels ${levels_dir} --out ${shelfwise_content_dir}
            --password-file ${password_file}
    DEPENDS shelfwise-pack ${content_root}/levels.stamp ${pack_sources} ${password_file}
    COMMENT "Packing the game's levels and item packs into encrypted archives"
    VERBATIM)
  add_custom_target(shelfwise_content ALL DEPENDS ${shelfwise_content_dir}/content-index.json)
endif()
