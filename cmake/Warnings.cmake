# Warnings for our own code. Third-party headers come in as SYSTEM includes so they stay quiet.
# -Wconversion: a narrowing that drops range or precision is a fault in audio and layout maths;
# -Wshadow: a shadowed name is how a setter ends up writing its own parameter.
set(NB_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow -Wconversion
    -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND NB_WARNINGS -Wshadow-uncaptured-local -Wno-gnu-zero-variadic-macro-arguments)
endif()
# CI builds with NB_WERROR=ON (scripts/test.sh) so the count stays at zero; users' builds do not,
# since a newer compiler's new warning must not stop someone from building the game.
option(NB_WERROR "treat warnings in our own code as errors" OFF)
if(NB_WERROR)
  list(APPEND NB_WARNINGS -Werror)
endif()
