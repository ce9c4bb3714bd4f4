#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests, benchmarks
# or fuzz replays: tools/test.sh builds those) and starts the authoring
# program. MQ_BUILD_DIR chooses the build folder (default: build), MQ_JOBS
# the number of jobs the build runs at once.
#
# Without a display to show windows on, it says so, as the program would,
# and ends with status 1 before anything is installed or built.
set -euo pipefail
cd "$(dirname "$0")/.."

# Why no window can be shown, or nothing when there is a display to try: the
# check the programs make at start-up (platform/Display.cpp), in the same
# words; tests/programs/test_run_script.py holds the two to one verdict.
missing_display() {
  local platform=${QT_QPA_PLATFORM:-} display=${DISPLAY:-} wayland=${WAYLAND_DISPLAY:-}
  case $platform in ''|xcb*) ;; *) return 0 ;; esac
  if [ -z "$display" ]; then
    if [ -z "$platform" ] && [ -n "$wayland" ]; then
      local folder
      local IFS=:
      for folder in ${QT_PLUGIN_PATH:-} /usr/lib/*/qt6/plugins /usr/lib/qt6/plugins; do
        compgen -G "$folder/platforms/libqwayland*" >/dev/null && return 0
      done
      echo "no display: DISPLAY is not set, and this Qt cannot show windows on the Wayland session" \
           "(WAYLAND_DISPLAY=$wayland) without its Wayland platform (the package qt6-wayland)." \
           "Install it, or set DISPLAY to a running X server."
      return 0
    fi
    echo "no display: DISPLAY is not set, so no window can be shown. Start the program in a desktop" \
         "session (or set DISPLAY to a running X server)."
    return 0
  fi
  local n=$display
  case $n in unix:*) n=${n#unix} ;; esac
  case $n in :*) ;; *) return 0 ;; esac
  n=${n#:}
  n=${n%%.*}
  case $n in ''|*[!0-9]*) return 0 ;; esac
  # A local server listens on its socket (a leftover socket file with no
  # server behind it gets past this; the program tells that one).
  [ -S "/tmp/.X11-unix/X$n" ] && return 0
  echo "no display: no X server answers on DISPLAY=$display, so no window can be shown."
}

why=$(missing_display)
if [ -n "$why" ]; then
  echo "Movra_Quindle: $why" >&2
  exit 1
fi
MQ_BUILD_TARGET=mq_programs bash tools/build.sh
exec "${MQ_BUILD_DIR:-build}/bin/Movra_Quindle" "$@"
