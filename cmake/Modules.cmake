# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# nb_module(NAME DIR DEPS ...): a static library over every .cpp below DIR (an interface
# library while DIR holds none yet). Includes are written from the repository root
# ("engine/base/Ref.h") or from Classes/ ("Game/DB/CSV/CSVFile.h", "Report/...").
function(nb_module name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  # main() files and the collector program are built as executables of their own.
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/(.*/)?(main|collector)/")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/Classes)
    target_compile_options(${name} PRIVATE ${NB_WARNINGS})
    if(name MATCHES "^(engine|game)_")
      target_compile_options(${name} PRIVATE ${NB_CORE_WARNINGS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/Classes)
  endif()
endfunction()

# nb_test(AREA DEPS ...): one GoogleTest executable over tests/AREA/*.cpp, labelled AREA.
function(nb_test area)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe test_${area})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${exe} PRIVATE ${NB_WARNINGS})
  target_compile_definitions(${exe} PRIVATE
    NB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${area}/data"
    NB_TOOL_PATH="$<TARGET_FILE:noteblitz-tool>"
    NB_HOST_PATH="$<TARGET_FILE:noteblitz>")
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${area}")   # one label: the discovery would split a list into properties
endfunction()
