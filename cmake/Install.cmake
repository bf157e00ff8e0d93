# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Installing: `cmake --install` lays out the programs, the resource root, the desktop entry,
# icons, AppStream metadata, manual pages, completions and the collector's service under
# GNUInstallDirs; the Debian source package (debian/) splits the same install into packages. The resource search of the programs (engine/platform/
# ResourceRoot.cpp) looks in ${CMAKE_INSTALL_DATADIR}/noteblitz, relative to bin/ first.

set(NB_APP_ID "io.github.noteblitz.NoteBlitz")
set(NB_RELEASE_DATE "2026-12-24")
# The code and the game's own files are zlib; the piano samples are MIT (Expat), the fonts OFL.
set(NB_PROJECT_LICENSE "Zlib AND MIT AND OFL-1.1" CACHE STRING "SPDX licence of the game, for the AppStream metadata")
# The pages are written by running the built programs; the ThreadSanitizer build has no need.
if(NB_SANITIZE STREQUAL "thread")
  set(nb_docs_default OFF)
else()
  set(nb_docs_default ON)
endif()
option(NB_BUILD_DOCS "generate the manual pages (runs the built programs' --help)" ${nb_docs_default})

set(nb_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(nb_gen ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${nb_gen})

# --- programs and the resource root -------------------------------------------------------
set(nb_programs noteblitz noteblitz-tool)
if(TARGET noteblitz-collector)
  list(APPEND nb_programs noteblitz-collector)
endif()
install(TARGETS ${nb_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A plain install carries its fonts; the Debian package links them to the font packages
# instead (debian/noteblitz-data.links).
install(DIRECTORY ${NB_ASSETS_DIR}/ DESTINATION ${NB_INSTALL_RESOURCE_DIR})

# --- desktop entry, icons, AppStream metadata ---------------------------------------------
configure_file(${nb_pkg}/${NB_APP_ID}.metainfo.xml.in ${nb_gen}/${NB_APP_ID}.metainfo.xml @ONLY)
install(FILES ${nb_pkg}/${NB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${nb_gen}/${NB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256 512)
  install(FILES ${nb_pkg}/icons/${size}x${size}/${NB_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${nb_pkg}/icons/${NB_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# --- manual pages, written from each program's --help -------------------------------------
find_program(NB_GZIP gzip)
if(NB_BUILD_DOCS AND NOT NB_FUZZ)
  add_executable(noteblitz-manpage tools/manpage/manpage_main.cpp)
  target_compile_options(noteblitz-manpage PRIVATE ${NB_WARNINGS})
  set(nb_pages "noteblitz:6" "noteblitz-tool:1")
  if(TARGET noteblitz-collector)
    list(APPEND nb_pages "noteblitz-collector:1")
  endif()
  set(nb_page_files "")
  foreach(entry ${nb_pages})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 prog)
    list(GET parts 1 section)
    set(page ${nb_gen}/${prog}.${section})
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND noteblitz-manpage --program $<TARGET_FILE:${prog}> --name ${prog} --section ${section}
              --page ${nb_pkg}/man/${prog}.${section}.in --version ${PROJECT_VERSION} --date ${NB_RELEASE_DATE}
              -o ${page}
      # -n: no name or time stamp inside, so the package is the same from one build to the next
      COMMAND ${NB_GZIP} -9n -c ${page} > ${page}.gz
      DEPENDS noteblitz-manpage ${prog} ${nb_pkg}/man/${prog}.${section}.in
      COMMENT "Manual page ${prog}(${section})" VERBATIM)
    list(APPEND nb_page_files ${page} ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    if(NB_BUILD_TESTS)
      # A page file that no longer mentions every option of --help fails here.
      add_test(NAME manpage_${prog} COMMAND noteblitz-manpage --check --program $<TARGET_FILE:${prog}> --page ${page})
      set_tests_properties(manpage_${prog} PROPERTIES LABELS "packaging")
    endif()
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${nb_page_files})
endif()

# --- the licence, for an install made without the Debian package ---------------------------
# The Debian package carries debian/copyright instead (debian/rules turns this off).
option(NB_INSTALL_DOC_FILES "install LICENSE under share/doc/noteblitz" ON)
if(NB_INSTALL_DOC_FILES)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/noteblitz)
endif()

# --- bash completion ----------------------------------------------------------------------
foreach(prog ${nb_programs})
  install(FILES ${nb_pkg}/completion/${prog} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()

# --- the collector as a service -----------------------------------------------------------
# Its unit, its settings file and the two report files it reads: the collector's package
# needs no game data beside them.
if(TARGET noteblitz-collector)
  # Relative: under the prefix given at install time (systemd reads /usr/local/lib/systemd
  # too); the Debian package passes /lib/systemd/system.
  set(NB_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "where the collector's unit goes")
  set(NB_COLLECTOR_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/noteblitz-collector")
  configure_file(${CMAKE_SOURCE_DIR}/tools/collector/systemd/noteblitz-collector.service.in
                 ${nb_gen}/noteblitz-collector.service @ONLY)
  install(FILES ${nb_gen}/noteblitz-collector.service DESTINATION ${NB_SYSTEMD_UNIT_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/tools/collector/systemd/collector.env
          DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/noteblitz)
  install(FILES ${NB_ASSETS_DIR}/res/ktrakk/kfmt.dat ${NB_ASSETS_DIR}/res/ktrakk/kctrl.dat
          DESTINATION ${CMAKE_INSTALL_DATADIR}/noteblitz-collector)
endif()
