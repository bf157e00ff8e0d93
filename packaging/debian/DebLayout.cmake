# CPack pre-build script for the .deb, run on the staged tree before the package is made:
#  - the game goes to /usr/games, where Debian keeps games (the tools stay in /usr/bin); it
#    finds its resources from there as from bin/, one level below the prefix;
#  - the staged copies of the fonts become links to the files of fonts-lato and
#    fonts-bebas-neue, which the package depends on. The game opens fonts/<file> under its
#    resource root, so a link serves it as well as a copy.
# Relative, as Debian wants links inside /usr: from share/noteblitz/fonts to share/fonts.
set(links
  "Lato-Medium.ttf=../../fonts/truetype/lato/Lato-Medium.ttf"
  "BebasNeue-Regular.otf=../../fonts/opentype/bebas-neue/BebasNeue-Regular.otf")
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*/share/noteblitz/fonts")
list(FILTER staged INCLUDE REGEX "/share/noteblitz/fonts$")
if(NOT staged)
  message(FATAL_ERROR "DebLayout.cmake: no share/noteblitz/fonts under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(dir ${staged})
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  foreach(link ${links})
    string(REPLACE "=" ";" parts "${link}")
    list(GET parts 0 name)
    list(GET parts 1 target)
    file(CREATE_LINK "${target}" "${dir}/${name}" SYMBOLIC)
  endforeach()
endforeach()

file(GLOB_RECURSE games "${CPACK_TEMPORARY_DIRECTORY}/*/bin/noteblitz")
if(NOT games)
  message(FATAL_ERROR "DebLayout.cmake: no bin/noteblitz under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(game ${games})
  get_filename_component(bin "${game}" DIRECTORY)
  get_filename_component(prefix "${bin}" DIRECTORY)
  file(MAKE_DIRECTORY "${prefix}/games")
  file(RENAME "${game}" "${prefix}/games/noteblitz")
endforeach()
