#!/usr/bin/env bash
# Checks every C and C++ file of the tree (tracked, and new files not yet added) against
# .clang-format, on every core at once. The whole tree is kept formatted, so the check
# takes seconds and does not grow with the history.
#   scripts/check_format.sh          check; non-zero when a file is off, with the places
#   scripts/check_format.sh --fix    rewrite the files that are off in place
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "check_format: clang-format not found (package clang-format)" >&2
  exit 1
fi

# Outside a repository there is no list of files to check.
git rev-parse --git-dir >/dev/null 2>&1 || exit 0

readonly sources=('*.c' '*.cpp' '*.h')
files() {
  git ls-files -z --cached --others --exclude-standard -- "${sources[@]}"
}

# Batches of 32 files per call, one call per core.
readonly jobs=$(nproc)
if [ "${1:-}" = "--fix" ]; then
  files | xargs -0 -r -n 32 -P "$jobs" "$formatter" -i
  exit 0
fi

if ! files | xargs -0 -r -n 32 -P "$jobs" "$formatter" --dry-run -Werror; then
  echo "check_format: files above are not formatted as .clang-format says;" \
    "scripts/check_format.sh --fix rewrites them" >&2
  exit 1
fi
