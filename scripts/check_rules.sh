#!/usr/bin/env bash
# House rules that a grep can check, over the files git tracks (and new files not yet
# added). Each rule prints the lines that break it and the reason; the exit status is
# non-zero when any rule is broken. ./test.sh runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

broken=0

# rule <reason> <perl regex> <pathspec>...: every line matching the regex in the given
# files breaks the rule.
rule() {
  local reason=$1 pattern=$2
  shift 2
  local found
  found=$(git grep --untracked --line-number --perl-regexp "$pattern" -- "$@" || true)
  if [ -n "$found" ]; then
    {
      echo "check_rules: $reason:"
      printf '%s\n' "$found" | sed 's/^/  /'
    } >&2
    broken=1
  fi
}

readonly code=('*.c' '*.cpp' '*.h')

# A failure code stored or returned as a bare literal skips the library's error funnel
# (make_error, set_io_error, make_win32_error), so TARVEK_TRACE_ERRORS cannot name the
# check that fired. The end of a listing (no more entries, no more files) is not a
# failure and leaves no error site.
# A literal returned in parentheses, "return (-25);", is the same bare literal.
rule "a failure code is handed out only through the library's error funnel" \
  'SetIoErr\(\s*(IoErr(?!None\b|Code\b|NoMoreEntries\b)\w+|-[0-9]+)|SetLastError\(\s*(ERROR_(?!SUCCESS\b|ALREADY_EXISTS\b|NO_MORE_FILES\b)\w+|[1-9][0-9]*\s*\))|\breturn[\s(]*-\s*([2-9]|[1-9][0-9]+)[\s)]*;' \
  "${code[@]}" ':!*/tests/*' ':!fuzz/*' ':!bench/*' \
  ':!*/make_error.cpp' ':!*/make_win32_error.cpp' ':!*/io_err.cpp' ':!*/errors.h'

# Paths that climb out of a folder tie code to where another library keeps its files;
# shared helpers live in test_support/ and are linked by name.
rule 'no #include "../": include through a library or test_support target instead' \
  '#\s*include\s*"\.\./' "${code[@]}"

# A FileHandle filled in by hand misses what Osmark's own handles keep consistent;
# memory-backed handles come from OpenMemory.
rule "no FileHandle count set outside Osmark: use OpenMemory for bytes in memory" \
  'fh_Count\s*=(?!=)' "${code[@]}" ':!osmark/*'

# The current folder belongs to the whole process: only the platform changes it, through
# its wrappers (Osmark's CurrentDir, the framework's SetCurrentDir). The C++ forms count
# too: std::filesystem::current_path given a path (not the error code of the form that
# only reads it) and QDir::setCurrent.
rule "no chdir, SetCurrentDirectory, current_path(path) or QDir::setCurrent outside platform and the wrappers over it" \
  '\bf?chdir\s*\(|\bSetCurrentDirectory[AW]?\s*\(|\bcurrent_path\s*\((?!\s*\)|\s*(ec|error|error_code)\s*\))|\bQDir\s*::\s*setCurrent\s*\(' "${code[@]}" ':!platform/*' \
  ':!framework/runtime/files.cpp' ':!osmark/core/files/current_dir.cpp'

# The list view's layers, lowest first. A layer includes only its own headers, those of
# the layers below it and the common units, so that a change to a higher layer never
# rebuilds a lower one and a lower one can be read and tested without the ones above;
# a lower layer reaches a higher one through an interface of its own that the higher
# one implements. The control ties them all and may include every layer. Each layer is
# also a library of its own that links only the layers below it; the build checks that
# (vistrel_listview_<layer>_alone), as a grep cannot.
readonly listview_layers=(model layout painting input accessibility control)
# Sources that still include a higher layer, until their calls upward go through such
# interfaces: the list only shrinks.
readonly listview_reaching_up=()
# One search for every include of a layer folder, sorted by layer after it: a search per
# layer would cost as much again for each.
listview_includes=$(git grep --untracked --line-number --perl-regexp \
  '#\s*include\s*"listview/(layout|painting|input|accessibility|control)/' -- \
  'vistrel/listview/*' "${listview_reaching_up[@]/#/:!vistrel/listview/}" || true)
for ((layer = 0; layer < ${#listview_layers[@]} - 1; layer++)); do
  lower=${listview_layers[layer]}
  higher=$(IFS='|' && echo "${listview_layers[*]:layer+1}")
  found=()
  while IFS= read -r line; do
    [[ $line =~ ^vistrel/listview/$lower/[^:]*:[0-9]+:.*\"listview/($higher)/ ]] &&
      found+=("  $line")
  done <<<"$listview_includes"
  if [ ${#found[@]} -ne 0 ]; then
    {
      echo "check_rules: the list view's $lower layer includes no higher layer (${higher//|/, }): reach one through an interface of the $lower layer that it implements, handed down by the control (model/layer_link.h):"
      printf '%s\n' "${found[@]}"
    } >&2
    broken=1
  fi
done

exit "$broken"
