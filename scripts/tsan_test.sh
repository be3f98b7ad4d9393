#!/usr/bin/env bash
# Part of ./test.sh: builds with ThreadSanitizer into build/tsan and runs the tests that
# read and draw on several threads at once: the readers and renderers, the catalogue's
# listing on several threads while the DWG converter runs, and GDI objects let go of on
# one thread while another deletes them. Given a ctest pattern, it builds everything and
# runs the test programs whose names match instead.
#   scripts/tsan_test.sh [ctest -R pattern]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
pattern=${1:-'^(halvern_threads_test|vistrel_catalogue_test|platform_gdi_threads_test)$'}
build_dir=build/tsan
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$PWD"
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEK_SANITIZE_THREAD=ON \
    -DTARVEK_TESTS=ON -DTARVEK_WERROR=ON
fi
# Only the threads tests' programs by default (the catalogue's brings its converter):
# the whole suite under ThreadSanitizer takes long.
if [ -z "${1:-}" ]; then
  cmake --build "$build_dir" --target halvern_threads_test vistrel_catalogue_test \
    platform_gdi_threads_test
else
  cmake --build "$build_dir"
fi
export QT_QPA_PLATFORM=offscreen
# Of the catalogue's tests, those that list on several threads.
if [ -z "${1:-}" ]; then
  export GTEST_FILTER='DrawingsOnTwoThreads.*:VectorCatalogueThreads.*:GdiObjectsOnTwoThreads.*'
fi
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -R "$pattern"
