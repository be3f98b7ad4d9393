#!/usr/bin/env bash
# Runs the command on a display of its own (Xvfb, 1280 x 1024, 24 bits) through Qt's X11
# platform, and ends the display after it. Exit status 77, which ctest counts as
# skipped, where Xvfb is not installed.
#
# Xvfb chooses a free display number itself and names it on a pipe once it takes
# connections (-displayfd): tests that start displays side by side never race for a
# number, and nothing waits by the clock for the server to come up, however busy the
# machine is.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX") || exit 1
server=""
end_display() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap end_display EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$folder/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" \
  >"$folder/server.log" 2>&1 &
server=$!
# The number comes when the server is ready; end of file, when it could not start.
number=""
read -r number <"$folder/display"
if [ -z "$number" ]; then
  echo "Xvfb could not start:"
  cat "$folder/server.log"
  exit 1
fi

unset WAYLAND_DISPLAY
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
"$@"
