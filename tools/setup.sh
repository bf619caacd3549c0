#!/usr/bin/env bash
# Installs what the project needs on Debian 12, builds it, then plays or tests.
#   tools/setup.sh play   build and start the game (the main menu in a window if a display is there,
#                         else the headless demo in the Arena)
#   tools/setup.sh test   build and run every test, then the sanitizer pass (tools/sanitize.sh)
# ZZ_JOBS sets how many compile and test jobs run at once (default: every core).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-play}"
case "$mode" in play|test) ;; *) echo "usage: tools/setup.sh play|test" >&2; exit 2 ;; esac
jobs="${ZZ_JOBS:-$(nproc)}"

mapfile -t packages < <(grep -v -E '^\s*(#|$)' "$here/tools/debian-packages.txt")
"$here/tools/install-packages.sh" "${packages[@]}"

build="$here/build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$jobs"

if [ "$mode" = test ]; then
  export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
  (cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
  exec "$here/tools/sanitize.sh"
else
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/app/zazaredu"
  else
    # No display: the headless demo, a minute of the Arena's game time (a few seconds of real
    # time) with its log, ending in a summary of the zombies' state switches and the player's health.
    exec "$build/app/zazaredu" --headless --scene Arena --seconds 60 --summary
  fi
fi
