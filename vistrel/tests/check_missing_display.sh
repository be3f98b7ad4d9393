#!/bin/sh
# The viewer told to use a display that is not there says so in one line and ends with
# status 1: no page of Qt's messages, no abort.
#   check_missing_display.sh VIEWER
viewer=$1
# A display number that no server holds on this machine.
number=95
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
  number=$((number + 1))
done
expected="Tarvek CAD Viewer cannot open the display :$number: no X server answers there."
failures=0
# As a user's shell names it, and as run.sh hands it on (the X11 platform named).
for platform in "" xcb; do
  output=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$number" \
    ${platform:+QT_QPA_PLATFORM=$platform} "$viewer" 2>&1)
  status=$?
  if [ "$status" -ne 1 ] || [ "$output" != "$expected" ]; then
    echo "QT_QPA_PLATFORM=${platform:-(unset)}: status $status, said:"
    echo "$output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
