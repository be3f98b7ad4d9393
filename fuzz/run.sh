#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs one of them on its
# saved corpus for a number of seconds. New inputs go to build/fuzz/corpus/<target>,
# findings (crash-, leak-, timeout-, oom- files) to build/fuzz/artifacts/<target>/ and
# the fuzzer's output to build/fuzz/logs/<target>.log: keep the inputs worth keeping in
# fuzz/corpus/. Exits non-zero when the run had a finding.
#   fuzz/run.sh <target> [seconds]
# fuzz/run_all.sh sources this file for the same build and run settings.
set -euo pipefail

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build_dir=$fuzz_root/build/fuzz

# fuzz_build <target>...: configures build/fuzz once and builds the targets named.
fuzz_build() {
  if ! command -v clang++-14 >/dev/null; then
    local sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
    $sudo_cmd apt-get install -y -qq clang-14 libclang-rt-14-dev
  fi
  # As scripts/setup.sh: worktrees share the compiler cache.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_BASEDIR=$fuzz_root
  if [ ! -f "$fuzz_build_dir/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$fuzz_root" -B "$fuzz_build_dir" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEK_FUZZ=ON -DTARVEK_TESTS=OFF
  fi
  cmake --build "$fuzz_build_dir" --target "$@"
}

# The last value of a libFuzzer field ("cov: 123") in a log, or "-" when there is none.
fuzz_field() {
  local value
  value=$(grep -oE "^#[0-9]+.* $1: [0-9]+" "$2" | tail -n 1 | grep -oE "[0-9]+\$" || true)
  echo "${value:--}"
}

# fuzz_exec <target> <seconds> <sandbox>: the fuzzer itself, in a subshell of its own.
# The sanitizer settings are the test build's (cmake/TarvekSanitizers.cmake): its leak
# suppressions (third-party start-up allocations, such as the font library's, that would
# end every run with a false leak) and undefined behaviour fatal. Every library exports
# its own Application_* strings by design; clang's ASan takes the same names in two
# libraries for an ODR violation.
fuzz_exec() (
  local target=$1 seconds=$2 sandbox=$3
  export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data \
    XDG_CACHE_HOME=$sandbox/cache XDG_RUNTIME_DIR=$sandbox/runtime TMPDIR=$sandbox/tmp
  export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:detect_odr_violation=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$fuzz_root/cmake/sanitizer_suppressions.txt:print_suppressions=0
  exec "$fuzz_build_dir/bin/$target" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$fuzz_build_dir/artifacts/$target/" \
    "$fuzz_build_dir/corpus/$target" "$fuzz_root/fuzz/corpus/$target"
)

# fuzz_run <target> <seconds> [quiet]: runs a built fuzzer, its output into its log (and
# to the terminal unless quiet), then prints its line of results: runs, coverage
# (cov and ft of libFuzzer's last status line) and the findings written during the run.
# Returns 1 when there were findings or the fuzzer failed without leaving one.
fuzz_run() {
  local target=$1 seconds=$2 quiet=${3:-}
  local artifacts=$fuzz_build_dir/artifacts/$target/
  local log=$fuzz_build_dir/logs/$target.log
  mkdir -p "$fuzz_root/fuzz/corpus/$target" "$fuzz_build_dir/corpus/$target" "$artifacts" "${log%/*}"
  # The libraries read and write their settings under HOME and the XDG folders at
  # start-up: give the run a sandbox of its own, as the tests have.
  local sandbox
  sandbox=$(mktemp -d)
  mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" \
    "$sandbox/runtime" "$sandbox/tmp"
  chmod 700 "$sandbox/runtime"
  touch "$sandbox/start"
  local status=0
  if [ -n "$quiet" ]; then
    fuzz_exec "$target" "$seconds" "$sandbox" >"$log" 2>&1 || status=$?
  else
    fuzz_exec "$target" "$seconds" "$sandbox" 2>&1 | tee "$log" || status=$?
  fi
  local findings
  findings=$(find "$artifacts" -maxdepth 1 -type f -newer "$sandbox/start" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  rm -rf "$sandbox"
  local runs
  runs=$(grep -oE '^stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  local count=0
  [ -z "$findings" ] || count=$(wc -l <<<"$findings")
  local line
  line=$(printf '%-18s runs %10s  cov %6s  ft %7s  findings %s' "$target" "${runs:-0}" \
    "$(fuzz_field cov "$log")" "$(fuzz_field ft "$log")" "$count")
  if [ "$count" -gt 0 ]; then
    line+=" $(tr '\n' ' ' <<<"$findings")"
  elif [ "$status" -ne 0 ]; then
    line+=" (fuzzer exited with $status, see $log)"
  fi
  echo "$line"
  [ "$count" -eq 0 ] && [ "$status" -eq 0 ]
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  target=${1:?usage: fuzz/run.sh <target> [seconds]}
  seconds=${2:-60}
  fuzz_build "$target"
  fuzz_run "$target" "$seconds"
fi
