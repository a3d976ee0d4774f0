# Build speed: every build folder (debug, asan, fuzz...) compiles ~200 sources, most of them through
# the same standard library, JSON and GoogleTest headers, and links a dozen large test programs.
#  - ccache, when installed, keeps compiled objects across build folders' rebuilds and fresh clones;
#  - one precompiled header for the libraries and tools and one for the tests, each compiled once per
#    build folder and reused by every target (shelfwise_use_pch);
#  - lld (else gold) links far faster than the default linker;
#  - unity builds: each library and test program compiles its sources a few at a time in one unit, so
#    the headers outside the precompiled one (SDL, the engine's own) and the templates they instantiate
#    are compiled once per unit instead of once per source (shelfwise_unity).

if(SHELFWISE_CCACHE)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    # Precompiled headers are only cached with these relaxations (and -fpch-preprocess for GCC).
    set(launcher ${CMAKE_COMMAND} -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_compile_options(-fpch-preprocess)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # clang would otherwise refuse a cached header whose system headers were reinstalled unchanged
      # (their times differ from those it recorded).
      add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endif()

if(SHELFWISE_FAST_LINK)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" SHELFWISE_HAVE_LLD)
  if(SHELFWISE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  else()
    check_linker_flag(CXX "-fuse-ld=gold" SHELFWISE_HAVE_GOLD)
    if(SHELFWISE_HAVE_GOLD)
      add_link_options(-fuse-ld=gold)
    endif()
  endif()
endif()

# SDL's and cpp-httplib's flags define it for some targets; a precompiled header is only taken by
# sources compiled with the same macros, so every source gets it (glibc no longer reads it).
add_compile_definitions(_REENTRANT)

set(shelfwise_pch_headers <algorithm> <chrono> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <unordered_map> <utility> <vector>
    <nlohmann/json.hpp>)

# The headers' compiled form for the libraries and tools (the targets that reuse it share its flags);
# the tests' one (sw_test_pch, with GoogleTest and cpp-httplib) is made in tests/.
function(shelfwise_pch_targets)
  if(NOT SHELFWISE_PCH)
    return()
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pch/empty.cpp CONTENT "// precompiled headers only\n")
  add_library(sw_pch STATIC ${PROJECT_BINARY_DIR}/pch/empty.cpp)
  target_link_libraries(sw_pch PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(sw_pch PRIVATE ${shelfwise_pch_headers})
endfunction()

# shelfwise_use_pch(TARGET [TEST]): compiles TARGET with the shared precompiled header.
function(shelfwise_use_pch target)
  if(NOT SHELFWISE_PCH)
    return()
  endif()
  if("TEST" IN_LIST ARGN)
    target_precompile_headers(${target} REUSE_FROM sw_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM sw_pch)
  endif()
endfunction()

# shelfwise_unity(TARGET): compiles TARGET as a unity build. Sources whose file-local names clash with
# another's are kept out with SKIP_UNITY_BUILD_INCLUSION where they are listed.
function(shelfwise_unity target)
  if(SHELFWISE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SHELFWISE_UNITY_BATCH})
    # In a unit the sources are included files, so GCC takes a test fixture in an anonymous namespace
    # for one declared in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()
