#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#
# The licence line at the top of every source file of the project's own:
#   scripts/spdx_headers.sh check [FILE...]   lists the files without one; exit 1 if any
#   scripts/spdx_headers.sh add [FILE...]     gives them one (after a #! line, if there is one)
# Without FILEs: every tracked source file (C++, C, CMake, shell, Python). Files by others
# (debian/copyright lists them) carry none; neither do data files, which the copyright
# file covers by their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
shift || true
[[ $mode == check || $mode == add ]] || { echo "usage: $0 check|add [FILE...]" >&2; exit 2; }

readonly id='SPDX-License-Identifier: Zlib'
readonly holder='SPDX-FileCopyrightText: 2026 The NoteBlitz developers'

files=("$@")
if ((${#files[@]} == 0)); then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' '*.cmake' '*CMakeLists.txt' '*.sh' '*.py' \
    'packaging/completion/*' '.ci/run')
fi

comment_for() {
  case $1 in
    *.cpp | *.cc | *.c | *.h | *.hpp) echo '//' ;;
    *) echo '#' ;;
  esac
}

missing=0
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  # Only the first lines count: a licence named deep in a file is not its header.
  if head -n 5 "$f" | grep -q 'SPDX-License-Identifier:'; then continue; fi
  if [[ $mode == check ]]; then
    echo "$f"
    missing=$((missing + 1))
    continue
  fi
  c=$(comment_for "$f")
  tmp=$(mktemp "$f.XXXXXX")
  {
    if head -n 1 "$f" | grep -q '^#!'; then head -n 1 "$f"; fi
    printf '%s %s\n%s %s\n' "$c" "$id" "$c" "$holder"
    if head -n 1 "$f" | grep -q '^#!'; then tail -n +2 "$f"; else cat "$f"; fi
  } >"$tmp"
  chmod --reference="$f" "$tmp"
  mv "$tmp" "$f"
done
if [[ $mode == check && $missing -gt 0 ]]; then
  echo "spdx_headers: $missing file(s) without an SPDX-License-Identifier line" >&2
  exit 1
fi
