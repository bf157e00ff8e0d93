#!/usr/bin/env bash
# The dependency rule of the house: engine/ never includes from the game, the tools or the host;
# the game never includes from the host or the tools. Prints each offending line.
set -u
root=${1:-.}
bad=0
check() { # dir pattern message
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "$2" "$root/$1" 2>/dev/null)
  if [[ -n "$hits" ]]; then echo "$3:"; echo "$hits"; bad=1; fi
}
check engine  '#include +"(Game|Report|Base|Classes|desktop|tools)/' "engine/ includes from above"
check Classes '#include +"(desktop|tools)/' "Classes/ includes from the host or the tools"
exit $bad
