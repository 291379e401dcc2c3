#!/usr/bin/env bash
# Fails when components of the core library include each other in a loop.
# A component is one file stem: core/x.h and core/x.cpp are "core/x". An edge
# "core/a -> core/b" stands for an #include of core/b.h in core/a.h or
# core/a.cpp. tsort finds the loops; each is printed with the includes that
# close it.
#
# Usage: include_loops.sh [CORE_FOLDER]   (default: core/ beside tests/)
set -euo pipefail
core=${1:-"$(dirname "$0")/../../core"}
cd "$core"

edges=$(mktemp)
trap 'rm -f "$edges" "$edges.loops"' EXIT

shopt -s nullglob
for file in *.h *.cpp; do
  from=${file%.*}
  echo "core/$from core/$from" >>"$edges"  # every component is a node
  # "core/x.h" and, within the folder, "x.h".
  sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"(core\/)?([A-Za-z0-9_]+)\.h".*/\2/p' "$file" |
    while read -r to; do
      if [ "$to" != "$from" ] && [ -e "$to.h" ]; then echo "core/$from core/$to $file"; fi
    done >>"$edges"
done

if cut -d' ' -f1,2 "$edges" | tsort >/dev/null 2>"$edges.loops"; then
  echo "no include loops among $(cut -d' ' -f1 "$edges" | sort -u | wc -l) core components"
  exit 0
fi

echo "core components include each other in a loop:"
# tsort prints "input contains a loop:" and then the members of one loop.
members=$(sed -nE 's/^tsort: (core\/[A-Za-z0-9_]+)$/\1/p' "$edges.loops" | sort -u)
awk '/input contains a loop/ { if (loop) print "  loop:" loop; loop = ""; next }
     /^tsort: core\// { loop = loop " " $2 }
     END { if (loop) print "  loop:" loop }' "$edges.loops"
echo "includes among the components of the loops:"
while read -r from to file; do
  [ -n "${file:-}" ] || continue
  if grep -qxF "$from" <<<"$members" && grep -qxF "$to" <<<"$members"; then
    echo "  $from -> $to  (core/$file)"
  fi
done < <(sort -u "$edges")
exit 1
