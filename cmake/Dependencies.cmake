# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Every dependency is a Debian 12 package installed by scripts/setup.sh.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(pugixml REQUIRED)
find_package(SQLite3 REQUIRED)
# Only the tests need GoogleTest; a package build leaves them out.
if(NB_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
add_library(SDL2::TTF ALIAS PkgConfig::SDL2_TTF)
add_library(SDL2::Image ALIAS PkgConfig::SDL2_IMAGE)
add_library(SDL2::Mixer ALIAS PkgConfig::SDL2_MIXER)
add_library(MPG123::mpg123 ALIAS PkgConfig::MPG123)

# Header-only libraries
add_library(RapidJSON INTERFACE)
target_include_directories(RapidJSON SYSTEM INTERFACE /usr/include)
add_library(httplib INTERFACE)
target_include_directories(httplib SYSTEM INTERFACE /usr/include)
# Debian's cpp-httplib is a compiled library; its header must see the same feature macros.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(httplib INTERFACE PkgConfig::CPPHTTPLIB)
