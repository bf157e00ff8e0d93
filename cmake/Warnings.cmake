# Warnings for our own code. Third-party headers come in as SYSTEM includes so they stay quiet.
set(NB_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND NB_WARNINGS -Wshadow-uncaptured-local -Wno-gnu-zero-variadic-macro-arguments)
else()
  list(APPEND NB_WARNINGS -Wshadow=local)
endif()
