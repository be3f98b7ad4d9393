#!/usr/bin/env bash
# Each form that a house rule forbids makes scripts/check_rules.sh fail with the rule's
# reason, and the forms the rules allow pass: every case is the one file of a scratch
# repository (the new files count, as in a change not yet added), checked by the script
# as it stands in the tree.
#   scripts/tests/check_rules_test.sh
set -euo pipefail
rules=$(cd "$(dirname "$0")/.." && pwd)/check_rules.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-rules-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
repository=$scratch/repository
mkdir -p "$repository/scripts"
cp "$rules" "$repository/scripts/check_rules.sh"
git -C "$repository" init --quiet --template=

funnel="a failure code is handed out only through the library's error funnel"
folder="no chdir, SetCurrentDirectory, current_path(path) or QDir::setCurrent"

failures=0
case_number=0
# check <expected reason, or "pass"> <file> <line of code>
check() {
  local expected=$1 file=$2 line=$3
  case_number=$((case_number + 1))
  find "$repository" -mindepth 1 -maxdepth 1 ! -name .git ! -name scripts -exec rm -rf {} +
  mkdir -p "$repository/$(dirname "$file")"
  printf '%s\n' "$line" >"$repository/$file"
  local output status=0
  output=$(bash "$repository/scripts/check_rules.sh" 2>&1) || status=$?
  if [ "$expected" = pass ]; then
    if [ "$status" -ne 0 ]; then
      printf 'FAIL: %s in %s should pass, but:\n%s\n' "$line" "$file" "$output"
      failures=$((failures + 1))
    fi
  elif [ "$status" -eq 0 ] || ! grep -qF -- "$expected" <<<"$output"; then
    printf 'FAIL: %s in %s should fail with "%s"; got status %s:\n%s\n' \
      "$line" "$file" "$expected" "$status" "$output"
    failures=$((failures + 1))
  fi
}

# Failure codes: only through the funnel, in any spelling of a bare literal.
check "$funnel" osmark/core/files/a.cpp '    return -25;'
check "$funnel" osmark/core/files/a.cpp '    return (-25);'
check "$funnel" osmark/core/files/a.cpp '    return ( - 25 ) ;'
check "$funnel" halvern/dxf/a.c 'return(-4);'
check "$funnel" osmark/core/files/a.cpp '    SetIoErr(-24);'
check "$funnel" platform/kernel/a.cpp '    SetLastError(ERROR_INVALID_PARAMETER);'
check pass osmark/core/files/a.cpp '    return -1;'
check pass osmark/core/files/a.cpp '    return (-1);'
check pass osmark/core/files/a.cpp '    return -25 * scale;'
check pass osmark/tests/a_test.cpp '    return (-25);'
check pass osmark/core/files/make_error.cpp '    return -25;'

# The current folder: only the platform and its wrappers change it.
check "$folder" halvern/dxf/a.cpp '    chdir(folder);'
check "$folder" halvern/dxf/a.cpp '    SetCurrentDirectoryA(folder);'
check "$folder" halvern/tests/a_test.cpp '    std::filesystem::current_path(path);'
check "$folder" halvern/tests/a_test.cpp '    fs::current_path(folder, ec);'
check "$folder" vistrel/units/a.cpp '    QDir::setCurrent(folder);'
check pass halvern/tests/a_test.cpp '    const auto here = std::filesystem::current_path();'
check pass halvern/tests/a_test.cpp '    const auto here = std::filesystem::current_path(ec);'
check pass platform/files/a.cpp '    std::filesystem::current_path(path);'
check pass osmark/core/files/current_dir.cpp '    SetCurrentDirectoryA(expanded);'

# The other rules, one form each.
check 'no #include "../"' halvern/dxf/a.cpp '#include "../osmark/a.h"'
check "no FileHandle count set outside Osmark" halvern/dxf/a.cpp '    fh->fh_Count = 0;'
check pass osmark/core/files/a.cpp '    fh->fh_Count = 0;'

# The list view's layers: an include reaches only down, and the control includes any layer.
layers="the list view's model layer includes no higher layer"
check "$layers" vistrel/listview/model/a.h '#include "listview/control/listview.h"'
check "$layers" vistrel/listview/model/a.cpp '#  include  "listview/layout/cell_sizes.h"'
check "the list view's painting layer includes no higher layer" \
  vistrel/listview/painting/a.cpp '#include "listview/input/selection.h"'
check "the list view's accessibility layer includes no higher layer" \
  vistrel/listview/accessibility/a.cpp '#include "listview/control/header.h"'
check pass vistrel/listview/model/a.cpp '#include "listview/model/items.h"'
check pass vistrel/listview/model/a.cpp '#include "listview/common/drawing.h"'
check pass vistrel/listview/input/a.cpp '#include "listview/painting/item_view.h"'
check pass vistrel/listview/control/a.cpp '#include "listview/input/selection.h"'
check pass vistrel/tests/a_test.cpp '#include "listview/control/listview.h"'

if [ "$failures" -ne 0 ]; then
  echo "check_rules_test: $failures of $case_number cases failed"
  exit 1
fi
echo "check_rules_test: $case_number cases as expected"
