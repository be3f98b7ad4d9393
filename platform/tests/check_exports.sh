#!/bin/sh
# Checks the dynamic symbols of a libplatform.so: it exports CreatePen and
# platform::WidgetOf (so that an empty list cannot pass), every C++ name it exports
# matches the extended regular expression (over the demangled name), and it exports
# none of the C names given after it.
#   check_exports.sh LIBRARY CXX_REGEX [NAME...]
set -eu
library=$1
allowed=$2
shift 2
symbols=$(nm -D --defined-only "$library" | awk '{print $3}')
status=0
for expected in CreatePen; do
  if ! printf '%s\n' "$symbols" | grep -qx "$expected"; then
    echo "$library: $expected is not exported"
    status=1
  fi
done
cxx=$(printf '%s\n' "$symbols" | grep '^_Z' | c++filt)
if ! printf '%s\n' "$cxx" | grep -q '^platform::WidgetOf('; then
  echo "$library: platform::WidgetOf is not exported"
  status=1
fi
unexpected=$(printf '%s\n' "$cxx" | grep -v '^$' | grep -Ev "$allowed" || true)
if [ -n "$unexpected" ]; then
  echo "$library exports C++ names beyond the bridge:"
  printf '%s\n' "$unexpected"
  status=1
fi
for name in "$@"; do
  if printf '%s\n' "$symbols" | grep -qx "$name"; then
    echo "$library exports the test hook $name"
    status=1
  fi
done
exit $status
