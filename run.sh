#!/usr/bin/env bash
# Installs what is missing, builds Release into build/release and starts the viewer on
# the given drawing file or folder; without one, on the folder it listed last, or on
# samples/ the first time.
#   ./run.sh [file or folder]
set -euo pipefail

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Tarvek CAD Viewer needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  exit 1
fi

# The folder the viewer listed last, from its settings ("LastvectorDir" of "[Dirs]"),
# when it still exists; nothing on a first run.
saved_folder() {
  local settings="${XDG_DATA_HOME:-$HOME/.local/share}/Tarvek/Tarvek CAD Viewer/vistrel.ini"
  [ -f "$settings" ] || return 0
  local folder
  folder=$(awk -F= '
    /^\[/ { section = $0; next }
    section == "[Dirs]" && $1 == "LastvectorDir" { sub(/^[^=]*=/, ""); sub(/\r$/, ""); print; exit }
  ' "$settings")
  if [ -n "$folder" ] && [ -d "$folder" ]; then
    printf '%s\n' "$folder"
  fi
}

# The argument as the caller meant it, before the script moves to its own folder.
here=$(cd "$(dirname "$0")" && pwd)
# Without one, the viewer opens the folder kept in its settings by itself; samples/ on
# a first run.
if [ $# -eq 0 ] && [ -n "$(saved_folder)" ]; then
  target=""
else
  target=${1:-$here/samples}
fi
if [ -n "$target" ] && [ ! -e "$target" ]; then
  echo "No such file or folder: $target" >&2
  exit 1
fi
[ -z "$target" ] || target=$(realpath -- "$target")

cd "$here"
source scripts/setup.sh
tarvek_install_packages
tarvek_build build/release -DCMAKE_BUILD_TYPE=Release -DTARVEK_TESTS=OFF

# The viewer opens the folder of the drawing it is given and selects it; for a folder
# it is given the folder's first drawing, in the order the viewer lists them.
# The names are bytes: one that is no UTF-8 reaches the viewer as it is on the disk.
if [ -d "$target" ]; then
  folder=$target
  target=$(find "$folder" -maxdepth 1 -type f \
    \( -iname '*.kzv' -o -iname '*.dxf' -o -iname '*.dxfb' -o -iname '*.igs' -o -iname '*.iges' \
    -o -iname '*.dwg' \) -printf '%f\n' | LC_ALL=C sort -f | head -n 1)
  if [ -z "$target" ]; then
    echo "No drawing files (.KZV, .DXF, .DXFB, .IGS, .IGES, .DWG) in $folder" >&2
    exit 1
  fi
  target=$folder/$target
fi

# Under a Wayland session the viewer goes through XWayland when there is one: moving
# the pointer after a zoom and placing the window, which the viewer does, work there.
if [ -n "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi
if [ -z "$target" ]; then
  exec build/release/bin/vistrel
fi
exec build/release/bin/vistrel "$target"
