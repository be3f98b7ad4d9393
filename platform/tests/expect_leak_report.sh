#!/bin/sh
# Runs a program that leaks on purpose and passes only when LeakSanitizer reports its
# leaks with each function given on a leak's stack: the program must fail with the
# leak report, and no suppression may have hidden a leak of those functions.
#   expect_leak_report.sh PROGRAM FUNCTION...
set -u
program=$1
shift
if report=$("$program" 2>&1); then
  printf '%s\n' "$report"
  echo "$program ended without a leak report"
  exit 1
fi
leaks=$(printf '%s\n' "$report" | sed -n '/ERROR: LeakSanitizer: detected memory leaks/,$p')
if [ -z "$leaks" ]; then
  printf '%s\n' "$report"
  echo "$program failed without a leak report"
  exit 1
fi
status=0
for function; do
  if ! printf '%s\n' "$leaks" | grep -Eq "^ *#[0-9]+ 0x[0-9a-f]+ in (.*::)?$function\b"; then
    echo "no leak reported in $function"
    status=1
  fi
done
[ "$status" -eq 0 ] || printf '%s\n' "$report"
exit "$status"
