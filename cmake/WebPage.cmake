# The game as one page: shelfwise.html (from src/platform/web/shell.html), its script, the
# WebAssembly module and one data file with the assets and the fonts.
set(SHELFWISE_WEB_CONTENT "" CACHE PATH
    "The content the page carries: a desktop build's content/embedded folder (empty: none)")

function(shelfwise_web_page target)
  set(web ${PROJECT_SOURCE_DIR}/src/platform/web)
  set(fonts /usr/share/fonts/truetype/noto)
  foreach(f ${fonts}/NotoSans-Regular.ttf ${fonts}/NotoSans-Bold.ttf ${fonts}/NotoColorEmoji.ttf)
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "${f} is missing (Debian's fonts-noto-core and fonts-noto-color-emoji)")
    endif()
  endforeach()
  # The colour emoji font is 10 MB compressed: the page ships only the pictures the game draws.
  find_program(SHELFWISE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(GLOB_RECURSE emoji_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
       ${PROJECT_SOURCE_DIR}/assets/*.json)
  set(subset ${PROJECT_SOURCE_DIR}/cmake/font_subset.py)
  set(out ${PROJECT_BINARY_DIR}/web-fonts)
  set(emoji ${out}/NotoColorEmoji.ttf)
  add_custom_command(OUTPUT ${emoji}
    COMMAND ${SHELFWISE_SYSTEM_PYTHON} ${subset} emoji ${fonts}/NotoColorEmoji.ttf ${emoji}
            ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/assets
    DEPENDS ${subset} ${emoji_sources} VERBATIM)
  # Noto Sans CJK's Japanese, Korean and Simplified Chinese faces, each with the characters of its
  # language's texts (the collections are 20 MB each).
  set(cjk_fonts)
  set(strings ${PROJECT_SOURCE_DIR}/assets/strings/strings.json)
  foreach(weight Regular Bold)
    set(collection /usr/share/fonts/opentype/noto/NotoSansCJK-${weight}.ttc)
    if(NOT EXISTS ${collection})
      message(FATAL_ERROR "${collection} is missing (Debian's fonts-noto-cjk)")
    endif()
    foreach(face 0:JP:Japanese 1:KR:Korean 2:SC:Chinese)
      string(REPLACE ":" ";" face ${face})
      list(GET face 0 index)
      list(GET face 1 forms)
      list(GET face 2 language)
      set(file ${out}/NotoSansCJK${forms}-${weight}.otf)
      add_custom_command(OUTPUT ${file}
        COMMAND ${SHELFWISE_SYSTEM_PYTHON} ${subset} text ${collection} ${index} ${file} ${strings} ${language}
        DEPENDS ${subset} ${strings} VERBATIM)
      list(APPEND cjk_fonts ${file})
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES SUFFIX ".html")
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMAXIMUM_MEMORY=1GB
    # Workers made before main runs: the SDK's threads start at once and the main thread may wait on
    # them, which it cannot while it holds the page.
    -sPTHREAD_POOL_SIZE=8
    -sFETCH=1 -lidbfs.js -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sMINIFY_HTML=0 -sEXIT_RUNTIME=0
    # SDL is not emscripten's own port here, so its audio's helpers are asked for by name (from a file:
    # their names start with a $, which the build's shell would expand).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-functions.json
    "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ENV,ccall,UTF8ToString"
    "SHELL:--shell-file ${web}/shell.html" "SHELL:--pre-js ${web}/shell.js"
    "SHELL:--js-library ${web}/library.js"
    # (SHELL: keeps CMake from folding the repeated option into one.)
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${fonts}/NotoSans-Regular.ttf@/fonts/NotoSans-Regular.ttf"
    "SHELL:--preload-file ${fonts}/NotoSans-Bold.ttf@/fonts/NotoSans-Bold.ttf"
    "SHELL:--preload-file ${emoji}@/fonts/NotoColorEmoji.ttf")
  # The CJK faces lie beside the page (shelfwise-fonts/), fetched only when a text needs one
  # (FontsWeb.cpp): a first visit in the other languages never downloads them.
  set(page_fonts)
  foreach(file ${cjk_fonts})
    get_filename_component(name ${file} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/shelfwise-fonts/${name})
    add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy} DEPENDS ${file} VERBATIM)
    list(APPEND page_fonts ${copy})
  endforeach()
  add_custom_target(${target}_web_fonts DEPENDS ${emoji} ${page_fonts})
  add_dependencies(${target} ${target}_web_fonts)
  # The content the page's embedded backend serves (levels, item packs, their archive password), as
  # the desktop install carries it under the asset folder. The desktop tools make it
  # (scripts/web-build builds it in build/release first).
  if(SHELFWISE_WEB_CONTENT)
    if(NOT EXISTS ${SHELFWISE_WEB_CONTENT}/content-index.json OR NOT EXISTS ${SHELFWISE_WEB_CONTENT}/archive-password)
      message(FATAL_ERROR "SHELFWISE_WEB_CONTENT (${SHELFWISE_WEB_CONTENT}) holds no content-index.json and "
                          "archive-password: build the desktop content first (cmake --build --preset release "
                          "--target shelfwise_content) or clear the setting")
    endif()
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${SHELFWISE_WEB_CONTENT}@/assets/content")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SHELFWISE_WEB_CONTENT}/content-index.json)
  else()
    message(WARNING "The page carries no content of its own (SHELFWISE_WEB_CONTENT is empty): it plays the "
                    "built-in levels unless a backend is configured")
  endif()
  # Beside the page: its service worker (offline play), web app manifest and icon.
  foreach(file shelfwise-sw.js shelfwise.webmanifest shelfwise-icon.svg)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/${file} $<TARGET_FILE_DIR:${target}>/${file} VERBATIM)
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/shelfwise-sw.js ${web}/shelfwise.webmanifest
                                                             ${web}/shelfwise-icon.svg)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/shell.html ${web}/shell.js ${web}/library.js
                                                             ${emoji})
endfunction()
