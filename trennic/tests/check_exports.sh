#!/bin/sh
# check_exports.sh MODULE NAME...: the module's defined dynamic symbols are exactly the
# names given.
module=$1
shift
actual=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
if [ "$actual" != "$expected" ]; then
  echo "$module defines: $actual"
  echo "expected: $expected"
  exit 1
fi
