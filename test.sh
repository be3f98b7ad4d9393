#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# into build/test, runs every test, runs the tests that read and draw on several threads
# under ThreadSanitizer (scripts/tsan_test.sh, build/tsan), checks the layout of every
# C and C++ file (scripts/check_format.sh), the house rules (scripts/check_rules.sh) and
# the viewer's include circles (scripts/include_circles.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

tarvek_install_packages
tarvek_build build/test -DCMAKE_BUILD_TYPE=Debug -DTARVEK_SANITIZE=ON -DTARVEK_TESTS=ON \
  -DTARVEK_WERROR=ON
export QT_QPA_PLATFORM=offscreen
tests=0
ctest --test-dir build/test --output-on-failure --parallel "$(nproc)" "$@" || tests=$?
# Only the tests that run threads, with only their programs built: a whole second
# build under ThreadSanitizer would double the time.
threads=0
scripts/tsan_test.sh || threads=$?
# After the tests, so that a layout slip or a broken rule does not hide their results.
layout=0
scripts/check_format.sh || layout=$?
rules=0
scripts/check_rules.sh || rules=$?
circles=0
scripts/include_circles.sh || circles=$?
[ "$tests" -eq 0 ] && [ "$threads" -eq 0 ] && [ "$layout" -eq 0 ] && [ "$rules" -eq 0 ] &&
  [ "$circles" -eq 0 ]
