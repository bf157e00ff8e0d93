# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Warnings for our own code. Third-party headers come in as SYSTEM includes so they stay quiet.
# -Wshadow: a shadowed name is how a setter ends up writing its own parameter.
set(NB_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow
    -Wno-unused-parameter -Wno-missing-field-initializers)
# The engine and the game core also get -Wconversion: there a narrowing that drops range or
# precision is a fault in mixing, timing or layout maths. Tests, tools and benchmarks convert
# counts to ratios all the time, where it would only ask for noise casts.
set(NB_CORE_WARNINGS -Wconversion)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang's -Wconversion takes in -Wsign-conversion, which GCC keeps apart for C++; index
  # arithmetic on sizes is checked by the sanitizers and the fuzzers instead.
  list(APPEND NB_CORE_WARNINGS -Wno-sign-conversion)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND NB_WARNINGS -Wshadow-uncaptured-local -Wno-gnu-zero-variadic-macro-arguments)
endif()
# CI builds with NB_WERROR=ON (scripts/test.sh) so the count stays at zero; users' builds do not,
# since a newer compiler's new warning must not stop someone from building the game.
option(NB_WERROR "treat warnings in our own code as errors" OFF)
if(NB_WERROR)
  list(APPEND NB_WARNINGS -Werror)
endif()
