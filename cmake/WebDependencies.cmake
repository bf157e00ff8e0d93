# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# The web build's dependencies: static libraries built from Debian's source packages by
# scripts/web-deps.sh into NB_WEB_DEPS_PREFIX. They are named by path: emcc reads -lSDL2,
# -lSDL2_mixer and the like as requests for its own ports, which it would download.
set(NB_WEB_DEPS_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "the web libraries' prefix")
set(_inc "${NB_WEB_DEPS_PREFIX}/include")
set(_lib "${NB_WEB_DEPS_PREFIX}/lib")
if(NOT EXISTS "${_lib}/libSDL2.a")
  message(FATAL_ERROR "no web libraries in ${NB_WEB_DEPS_PREFIX}: run scripts/build-web.sh")
endif()

function(nb_web_lib name)
  cmake_parse_arguments(A "" "" "FILES;INCLUDES;DEPS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(f ${A_FILES})
    list(APPEND files "${_lib}/${f}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${files};${A_DEPS}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)   # -pthread is on every compile and link
nb_web_lib(ZLIB::ZLIB FILES libz.a INCLUDES "${_inc}")
nb_web_lib(SDL2::SDL2 FILES libSDL2.a INCLUDES "${_inc}/SDL2;${_inc}")
nb_web_lib(SDL2::TTF FILES libSDL2_ttf.a libfreetype.a INCLUDES "${_inc}/SDL2" DEPS "SDL2::SDL2;ZLIB::ZLIB")
nb_web_lib(SDL2::Image FILES libSDL2_image.a INCLUDES "${_inc}/SDL2" DEPS SDL2::SDL2)
nb_web_lib(SDL2::Mixer FILES libSDL2_mixer.a INCLUDES "${_inc}/SDL2" DEPS SDL2::SDL2)
nb_web_lib(MPG123::mpg123 FILES libmpg123.a INCLUDES "${_inc}")
nb_web_lib(pugixml::pugixml FILES libpugixml.a INCLUDES "${_inc}")
# Reports go through the browser's fetch (engine/network/HttpClientFetch.cpp).
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
add_library(RapidJSON INTERFACE)
target_include_directories(RapidJSON SYSTEM INTERFACE "${_inc}")
# Debian builds find rapidjson in /usr/include for every target; here it is in the prefix.
include_directories(SYSTEM "${_inc}")
