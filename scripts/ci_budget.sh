#!/usr/bin/env bash
# Times what CI does on a clean clone with nothing cached, on two cores: a fresh clone
# of HEAD runs .ci/run under `taskset -c 0,1` with CCACHE_DISABLE=1, and the minutes of
# building, of the tests and of the rest (threads tests, house checks) are printed.
#   scripts/ci_budget.sh [log file]
# The whole log goes to the file (default: the clone's name with .log, in TMPDIR).
# Cores 0 and 1 should be otherwise idle while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
clone=$(mktemp -d "${TMPDIR:-/tmp}/tarvek-ci-budget.XXXXXX")
log=${1:-$clone.log}
trap 'rm -rf "$clone"' EXIT
git clone --quiet --no-hardlinks . "$clone"

start=$(date +%s)
tests_start="" tests_end="" status=0
# Each line of the run is stamped on arrival; ctest's first and last lines mark the
# test phase.
while IFS= read -r line; do
  now=$(date +%s)
  printf '%s\n' "$line" >>"$log"
  case $line in
    "Test project "*) [ -z "$tests_start" ] && tests_start=$now ;;
    "Total Test time"*) [ -z "$tests_end" ] && tests_end=$now ;;
  esac
done < <(cd "$clone" && CCACHE_DISABLE=1 taskset -c 0,1 bash .ci/run 2>&1; echo "ci_budget: exit $?")
end=$(date +%s)
grep -q '^ci_budget: exit 0$' "$log" || status=1

minutes() { awk -v s="$1" 'BEGIN { printf "%5.1f", s / 60 }'; }
: "${tests_start:=$end}" "${tests_end:=$end}"
echo "build        $(minutes $((tests_start - start))) min"
echo "tests        $(minutes $((tests_end - tests_start))) min"
echo "rest         $(minutes $((end - tests_end))) min  (threads tests, house checks)"
echo "whole run    $(minutes $((end - start))) min  (budget 18)"
echo "log: $log"
[ "$status" -eq 0 ] || echo "ci_budget: .ci/run failed; see the log" >&2
exit "$status"
