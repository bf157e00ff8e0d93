# Installing and packaging: `cmake --install` lays out the programs, the resource root, the
# desktop entry, icons, AppStream metadata and manual pages under GNUInstallDirs; `cpack -G DEB`
# makes a .deb of the same tree. The resource search of the programs (engine/platform/
# ResourceRoot.cpp) looks in ${CMAKE_INSTALL_DATADIR}/noteblitz, relative to bin/ first.

set(NB_APP_ID "io.github.noteblitz.NoteBlitz")
set(NB_RELEASE_DATE "2026-12-24")
set(NB_RELEASE_DATE_RFC2822 "Thu, 24 Dec 2026 12:00:00 +0000")
set(NB_PACKAGE_MAINTAINER "The NoteBlitz developers <noteblitz@users.noreply.github.com>"
    CACHE STRING "the Maintainer field of the .deb")
set(NB_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence of the game, for the AppStream metadata")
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

# A plain install carries its fonts; the .deb links them to the font packages instead
# (packaging/debian/DebLayout.cmake).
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

# --- what Debian asks of every package: its copyright and changelog -----------------------
configure_file(${nb_pkg}/debian/changelog.in ${nb_gen}/changelog @ONLY)
add_custom_command(OUTPUT ${nb_gen}/changelog.gz
  COMMAND ${NB_GZIP} -9n -c ${nb_gen}/changelog > ${nb_gen}/changelog.gz
  DEPENDS ${nb_gen}/changelog VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${nb_gen}/changelog.gz)
install(FILES ${nb_pkg}/debian/copyright ${nb_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/noteblitz)

# --- the .deb -----------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME noteblitz)
set(CPACK_PACKAGE_VENDOR "The NoteBlitz developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "piano rhythm game: tap the black tiles and play the song")
set(CPACK_PACKAGE_CONTACT "${NB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/noteblitz/noteblitz")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the synopsis line; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Four columns of tiles scroll down the screen. Tap the black tiles in order,
from the bottom up, and every correct tap plays the next notes of the piece,
so you perform the song yourself. Completed sections earn stars, and stars
unlock the next level. Twenty levels of public-domain pieces, played on a
sampled piano through a low-latency software mixer.
.
The package also holds noteblitz-tool, which checks and tries the game's
content, and noteblitz-collector, a server for the game's usage reports.")
# Library dependencies come from dpkg-shlibdeps; the fonts are files the game opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-lato, fonts-bebas-neue")
# Runs on the staged tree before the package is made: the game moves to /usr/games, and the
# shipped fonts, byte for byte the font packages' files, become links to those.
set(CPACK_PRE_BUILD_SCRIPTS ${nb_pkg}/debian/DebLayout.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
