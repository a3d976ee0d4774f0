# shelfwise_library(NAME DEPS ...): one static library from every .cpp under src/NAME.
function(shelfwise_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(sw_${name} STATIC ${sources})
  target_include_directories(sw_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(sw_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_link_libraries(sw_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  shelfwise_use_pch(sw_${name})
  shelfwise_unity(sw_${name})
endfunction()

# The programs find their data files at run time (src/platform/AssetRoot.h); in the build tree that is
# a marker file beside every executable naming the source tree's assets/ folder. Called once at the end
# of the top-level CMakeLists, when every target is known.
function(shelfwise_collect_executables dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    shelfwise_collect_executables(${sub} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(shelfwise_asset_markers)
  shelfwise_collect_executables(${PROJECT_SOURCE_DIR} executables)
  set(dirs)
  foreach(t ${executables})
    get_target_property(dir ${t} BINARY_DIR)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir ${dirs})
    file(GENERATE OUTPUT ${dir}/shelfwise-assets CONTENT "${PROJECT_SOURCE_DIR}/assets\n")
    # The content the build makes for the game's embedded backend (cmake/Content.cmake).
    file(GENERATE OUTPUT ${dir}/shelfwise-content CONTENT "${shelfwise_content_dir}\n")
  endforeach()
endfunction()

# shelfwise_hot_sources(FILE...): the search code the tests run millions of times (the level model,
# the solver, the generator) is compiled with -O1 in the sanitized test builds, which otherwise spend
# most of their run time in it unoptimised. The checks stay on; such files leave the unity units and
# the precompiled header (built unoptimised).
function(shelfwise_hot_sources)
  if(SHELFWISE_SANITIZE OR SHELFWISE_TSAN)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS -O1
                                SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
