#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# The dependency rule of the house: engine/ never includes from the game, the tools or the host;
# the game never includes from the host or the tools; inside Classes/ each folder is one library
# (nb_module in CMakeLists.txt), includes only from the libraries it declares, and the declared
# libraries form no cycle. Prints each offending line.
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

# The declared graph: "nb_module(game_x  Classes/DIR  DEPS a b ...)" lines, joined where a line
# ends inside the parentheses.
modules=$(awk '
  /^nb_module\(game_/ { line = $0; while (line !~ /\)/ && (getline more) > 0) line = line " " more;
                        sub(/\).*/, "", line); sub(/^nb_module\(/, "", line); print line }' "$root/CMakeLists.txt")
if [[ -z "$modules" ]]; then echo "no game libraries declared in CMakeLists.txt"; exit 1; fi

# Every include of a Classes/ folder from another is declared.
while read -r lib dir _ deps; do
  [[ "$dir" == Classes/* ]] || continue
  while IFS= read -r hit; do
    [[ -z "$hit" ]] && continue
    target=${hit#*#include \"}; target=${target%%\"*}
    owner=""; owner_dir=""
    while read -r l2 d2 _; do
      rel=${d2#Classes/}
      if [[ "$target" == "$rel"/* && ${#rel} -gt ${#owner_dir} ]]; then owner=$l2; owner_dir=$rel; fi
    done <<<"$modules"
    [[ -z "$owner" || "$owner" == "$lib" ]] && continue
    if [[ " $deps " != *" $owner "* ]]; then
      echo "$lib includes from $owner without declaring it: $hit"; bad=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '#include +"(Game|Base|Report)/' "$root/$dir" 2>/dev/null)
done <<<"$modules"

# No cycle among the declared game libraries: peel off libraries whose game dependencies are
# all peeled; whatever is left lies on or above a cycle.
left=$(awk '{ printf "%s", $1; for (i = 4; i <= NF; i++) if ($i ~ /^game_/) printf " %s", $i; print "" }' <<<"$modules")
while :; do
  done_libs=$(awk '{ ok = 1; for (i = 2; i <= NF; i++) if (!($i in peeled)) ok = 0; if (NF == 1 || ok) print $1 }
                   BEGIN { n = split(ENVIRON["PEELED"], p, " "); for (k = 1; k <= n; k++) peeled[p[k]] = 1 }' \
                   <<<"$left")
  [[ -z "$done_libs" ]] && break
  export PEELED="${PEELED:-} $done_libs"
  left=$(awk -v d=" $(echo $done_libs) " 'index(d, " " $1 " ") == 0' <<<"$left")
  [[ -z "$left" ]] && break
done
if [[ -n "$left" ]]; then
  echo "the declared game libraries form a cycle among: $(awk '{print $1}' <<<"$left" | tr '\n' ' ')"; bad=1
fi
exit $bad
