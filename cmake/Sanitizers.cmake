# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# OFF, NO, FALSE or empty: no sanitizer (a cache left by an older option() still configures).
if(NOT NB_SANITIZE)
  set(NB_SANITIZE "")
endif()
if(NB_SANITIZE STREQUAL "address,undefined")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NB_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT NB_SANITIZE STREQUAL "")
  message(FATAL_ERROR "NB_SANITIZE: unknown value '${NB_SANITIZE}'")
endif()

# The fuzz build instruments every library for coverage; only the fuzz executables link
# libFuzzer's main.
if(NB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
