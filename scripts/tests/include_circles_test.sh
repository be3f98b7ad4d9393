#!/usr/bin/env bash
# scripts/include_circles.sh finds the include circles of a scratch repository's vistrel/
# (new files not yet added count, as in a change): a module is a header with the source
# of its name, an include names a header beside the file or under vistrel/, a circle of
# more modules than the limit fails and one at the limit passes.
#   scripts/tests/include_circles_test.sh
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/include_circles.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/include-circles-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
repository=$scratch/repository
mkdir -p "$repository/scripts"
cp "$script" "$repository/scripts/include_circles.sh"
git -C "$repository" init --quiet --template=

failures=0
case_number=0
# check <expected status> <expected summary or first circle> <limit> <file:include,...>...
# Each file includes the headers listed after its colon ("-" for none).
check() {
  local expected_status=$1 expected_line=$2 limit=$3
  shift 3
  case_number=$((case_number + 1))
  find "$repository" -mindepth 1 -maxdepth 1 ! -name .git ! -name scripts -exec rm -rf {} +
  local spec file includes header
  for spec in "$@"; do
    file=$repository/vistrel/${spec%%:*}
    includes=${spec#*:}
    mkdir -p "$(dirname "$file")"
    : >"$file"
    if [ "$includes" != - ]; then
      for header in ${includes//,/ }; do
        printf '#include "%s"\n' "$header" >>"$file"
      done
    fi
  done
  local output status=0
  output=$(bash "$repository/scripts/include_circles.sh" --limit "$limit" 2>&1) || status=$?
  # The summary comes first, then the largest circle.
  local line
  if [[ $expected_line == "  circle"* ]]; then
    line=$(grep -m1 '^  circle' <<<"$output" || true)
  else
    line=$(head -n1 <<<"$output")
  fi
  if [ "$status" -ne "$expected_status" ] || [ "$line" != "$expected_line" ]; then
    printf 'FAIL: case %s (%s) should end with %s and print "%s"; got %s:\n%s\n' \
      "$case_number" "$*" "$expected_status" "$expected_line" "$status" "$output"
    failures=$((failures + 1))
  fi
}

# Two headers that include each other, through their sources: one circle of two.
check 0 "  circle of 2: a/one a/two" 5 \
  a/one.h:- a/one.cpp:a/one.h,a/two.h a/two.h:- a/two.cpp:a/two.h,a/one.h
# A chain without a way back is no circle.
check 0 "include_circles: 3 modules in vistrel/, largest circle 1 (limit 5)" 5 \
  a/one.h:a/two.h a/two.h:a/three.h a/three.h:-
# Includes beside the file count as well as those under vistrel/.
check 0 "  circle of 2: a/one a/two" 5 a/one.h:two.h a/two.h:- a/two.cpp:a/one.h
# A source alone is a module of its own that nothing includes.
check 0 "include_circles: 2 modules in vistrel/, largest circle 1 (limit 5)" 5 \
  a/main.cpp:a/one.h a/one.h:-
# Headers of other libraries are no modules.
check 0 "include_circles: 1 modules in vistrel/, largest circle 1 (limit 5)" 5 \
  a/one.h:framework/types.h,osmark/lists.h
# A ring of six over the limit of five fails, a ring of five passes.
ring6=(a/m1.h:a/m2.h a/m2.h:a/m3.h a/m3.h:a/m4.h a/m4.h:a/m5.h a/m5.h:a/m6.h a/m6.h:-
  a/m6.cpp:a/m1.h)
check 1 "  circle of 6: a/m1 a/m2 a/m3 a/m4 a/m5 a/m6" 5 "${ring6[@]}"
check 0 "  circle of 6: a/m1 a/m2 a/m3 a/m4 a/m5 a/m6" 6 "${ring6[@]}"
check 0 "  circle of 5: a/m1 a/m2 a/m3 a/m4 a/m5" 5 \
  a/m1.h:a/m2.h a/m2.h:a/m3.h a/m3.h:a/m4.h a/m4.h:a/m5.h a/m5.h:- a/m5.cpp:a/m1.h
# Circles are printed largest first; a header of no module adds none.
check 0 "  circle of 3: b/x b/y b/z" 5 a/p.h:a/q.h a/q.h:a/p.h b/x.h:b/y.h b/y.h:b/z.h b/z.h:b/x.h
check 0 "include_circles: 1 modules in vistrel/, largest circle 1 (limit 5)" 5 a/one.cpp:a/gone.h

if [ "$failures" -ne 0 ]; then
  echo "include_circles_test: $failures of $case_number cases failed"
  exit 1
fi
echo "include_circles_test: $case_number cases as expected"
