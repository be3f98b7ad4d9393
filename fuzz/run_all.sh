#!/usr/bin/env bash
# Builds the libFuzzer targets once and runs each in turn for a number of seconds, with
# the settings of fuzz/run.sh, printing a line per target: runs, coverage (cov and ft)
# and findings, with their files. The fuzzers' output goes to build/fuzz/logs/. Exits
# non-zero when any target had a finding.
#   fuzz/run_all.sh <seconds> [target...]   (every target of fuzz/CMakeLists.txt by default)
set -euo pipefail
# shellcheck source=fuzz/run.sh
source "$(dirname "$0")/run.sh"
seconds=${1:?usage: fuzz/run_all.sh <seconds> [target...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -nE 's/^tarvek_add_fuzz_target\(([A-Za-z0-9_]+).*/\1/p' \
    "$fuzz_root/fuzz/CMakeLists.txt")
fi
fuzz_build "${targets[@]}"
failed=0
for target in "${targets[@]}"; do
  fuzz_run "$target" "$seconds" quiet || failed=1
done
exit $failed
