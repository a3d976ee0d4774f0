# The web build's libraries: built for WebAssembly from Debian's source packages by scripts/web-deps
# into one prefix (SHELFWISE_WEB_DEPS), and named here as the same targets the desktop build finds.
find_package(Threads REQUIRED)
set(SHELFWISE_WEB_DEPS "" CACHE PATH "The prefix scripts/web-deps built (its last line)")
if(NOT EXISTS "${SHELFWISE_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in '${SHELFWISE_WEB_DEPS}': run scripts/web-deps first")
endif()
set(web_lib ${SHELFWISE_WEB_DEPS}/lib)
set(web_include ${SHELFWISE_WEB_DEPS}/include)

# shelfwise_web_library(TARGET INCLUDES... LIBS ...): an imported target over the prefix's files.
function(shelfwise_web_library target)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${ARG_LIBS})
    if(NOT EXISTS ${web_lib}/lib${l}.a)
      message(FATAL_ERROR "${web_lib}/lib${l}.a is missing: run scripts/web-deps")
    endif()
    list(APPEND libs ${web_lib}/lib${l}.a)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
                                             INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

shelfwise_web_library(web::zlib INCLUDES ${web_include} LIBS z)
shelfwise_web_library(web::png INCLUDES ${web_include} LIBS png16)
shelfwise_web_library(web::freetype INCLUDES ${web_include}/freetype2 LIBS freetype harfbuzz freetype)
shelfwise_web_library(web::sdl2 INCLUDES ${web_include}/SDL2 ${web_include} LIBS SDL2)
shelfwise_web_library(web::sdl2_image INCLUDES ${web_include}/SDL2 LIBS SDL2_image)
shelfwise_web_library(web::sdl2_ttf INCLUDES ${web_include}/SDL2 LIBS SDL2_ttf)
shelfwise_web_library(web::sdl2_mixer INCLUDES ${web_include}/SDL2 LIBS SDL2_mixer vorbisfile vorbis ogg)
shelfwise_web_library(box2d::box2d INCLUDES ${web_include} LIBS box2d)
shelfwise_web_library(web::sqlite3 INCLUDES ${web_include} LIBS sqlite3)
shelfwise_web_library(web::libzip INCLUDES ${web_include} LIBS zip)
shelfwise_web_library(web::mbedtls INCLUDES ${web_include} LIBS mbedtls mbedx509 mbedcrypto)
# JSON is header-only: the desktop package's headers, copied so that no other desktop header is seen.
find_path(SHELFWISE_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${SHELFWISE_JSON_INCLUDE}/nlohmann DESTINATION ${PROJECT_BINARY_DIR}/web-include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                              ${PROJECT_BINARY_DIR}/web-include)
set_property(TARGET web::sdl2_image APPEND PROPERTY INTERFACE_LINK_LIBRARIES web::png web::zlib web::sdl2)
set_property(TARGET web::sdl2_ttf APPEND PROPERTY INTERFACE_LINK_LIBRARIES web::freetype web::png web::zlib web::sdl2)
set_property(TARGET web::sdl2_mixer APPEND PROPERTY INTERFACE_LINK_LIBRARIES web::sdl2)
set_property(TARGET web::libzip APPEND PROPERTY INTERFACE_LINK_LIBRARIES web::zlib)

# clang 14's coroutines live in std::experimental; the shim names them where C++20 has them.
add_compile_options(-isystem ${PROJECT_SOURCE_DIR}/src/platform/web/compat
                    $<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
# Threads (the SDK's builder and flusher, the main-thread queue's waits) need shared memory; the page
# is served with cross-origin isolation for it. The game catches exceptions in many places: with
# WebAssembly's own exceptions, not emscripten's JavaScript ones, whose trampoline around every call
# that may throw cost the page a tenth of its start-up and of its frames (and 10% of the module).
add_compile_options(-pthread -fwasm-exceptions)
add_link_options(-pthread -fwasm-exceptions)
# emcc's link step runs node scripts that need acorn, which Debian ships as a node module there: set
# for every link, so that a plain `cmake --build build/web` works too.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
