# cmake --install: the programs in <prefix>/bin, the data files in <prefix>/share/shelfwise (found
# from the programs at run time, see src/platform/AssetRoot.h), the rendered sounds, and the desktop
# entry with its icon. CPack turns the same layout into a .deb.
include(GNUInstallDirs)

set(shelfwise_programs)
foreach(exe shelfwise shelfwise-sim shelfwise-server shelfwise-pack shelfwise-levelgen)
  if(TARGET ${exe})
    list(APPEND shelfwise_programs ${exe})
  endif()
endforeach()
install(TARGETS ${shelfwise_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# AssetRoot looks for ../share/shelfwise beside the programs: the two folders must keep that shape.
set(shelfwise_data_dir ${CMAKE_INSTALL_DATADIR}/shelfwise)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${shelfwise_data_dir})
if(TARGET shelfwise_sound_files)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/sounds/ DESTINATION ${shelfwise_data_dir}/sounds
          FILES_MATCHING PATTERN "*.wav")
endif()
# The levels and item packs of the embedded backend, with their archive password (cmake/Content.cmake).
if(TARGET shelfwise_content)
  install(DIRECTORY ${shelfwise_content_dir}/ DESTINATION ${shelfwise_data_dir}/content)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/shelfwise.desktop.in DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME shelfwise.desktop)
if(TARGET shelfwise_icon_file)
  install(FILES ${PROJECT_BINARY_DIR}/icons/shelfwise.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The .deb: `cpack -G DEB` in the build folder. Its dependencies are the run-time libraries (read
# off the programs by dpkg-shlibdeps when dpkg-dev is there) and the fonts the game asks fontconfig for.
set(CPACK_PACKAGE_NAME shelfwise)
set(CPACK_PACKAGE_VENDOR "Shelfwise")
set(CPACK_PACKAGE_CONTACT "Shelfwise developers <dev@shelfwise.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Triple-match sorting game")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_STRIP_FILES ON)
set(shelfwise_font_packages "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # SDL_mixer and libcurl are loaded at run time, so dpkg-shlibdeps cannot see them.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0, libcurl4, ${shelfwise_font_packages}")
else()
  # The same libraries by name, as Debian 12 ships them.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-ttf-2.0-0, libsdl2-mixer-2.0-0, libbox2d2, libsqlite3-0, \
libcurl4, libzip4, libssl3, libicu72, libfontconfig1, libcpp-httplib0.11, libstdc++6, libc6, \
${shelfwise_font_packages}")
endif()
include(CPack)
