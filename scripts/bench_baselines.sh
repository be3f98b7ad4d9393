#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench, or -d DIR) and runs every one of them,
# or those named, three times each, printing the median of each benchmark as rows of
# the table in bench/BASELINES.md:
#   | program | benchmark | median | unit |
#   scripts/bench_baselines.sh [-d build-dir] [program...]
# Run it on an otherwise idle machine, pinned to a core or two (taskset -c 2,3 ...), as
# the figures in BASELINES.md were.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build_dir=build/bench
if [ "${1:-}" = "-d" ]; then
  build_dir=$2
  shift 2
fi
tarvek_build "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTARVEK_TESTS=OFF -DTARVEK_BENCHMARKS=ON \
  >/dev/null
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  mapfile -t programs < <(sed -n 's/^tarvek_add_benchmark(\([a-z_]*\).*/\1/p' bench/CMakeLists.txt)
fi
for program in "${programs[@]}"; do
  # Console rows "name_median  time unit  cpu unit  iterations ...": the median rows
  # only (the CSV reporter refuses benchmarks whose counters differ).
  "$build_dir/bin/$program" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_color=false 2>/dev/null |
    awk -v program="$program" '
      $1 ~ /_median$/ {
        name = $1
        sub(/_median$/, "", name)
        printf "| %s | %s | %.4g | %s |\n", program, name, $2, $3
      }'
done
