#!/bin/sh
# Runs the list-view program and its AT-SPI client on a session bus of their own (with
# the accessibility bus it starts on demand) and a display of their own (Xvfb), with
# Qt's accessibility on. Exit status 77, which ctest counts as skipped, where there is
# no session bus, no accessibility bus or no Xvfb.
#   run_atspi.sh PROGRAM CLIENT
here=$(dirname "$0")
if ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "dbus-run-session is not installed: skipped"
  exit 77
fi
if [ ! -f /usr/share/dbus-1/services/org.a11y.Bus.service ]; then
  echo "the accessibility bus (at-spi2-core) is not installed: skipped"
  exit 77
fi
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec dbus-run-session -- "$here/../../test_support/run_under_xvfb.sh" "$@"
