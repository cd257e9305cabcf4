#!/usr/bin/env bash
# Drives the real flatmaker window as a user does, with the keyboard, through
# xdotool in the X display it is given (xvfb-run): the curve file is chosen
# with "...", the question answered, optionally the axis-system file chosen
# and the height given, then Enter creates, the message box is closed and
# Esc ends the program. The program's exit status is the script's.
#
#   drive_window.sh PROGRAM CURVE surface|curve [AXIS|- HEIGHT]
set -euo pipefail
program=$1 curve=$2 kind=$3 axis=${4:--} height=${5:-}
main="Planar Face Builder"

# The visible window of that title, once it is there.
window() { xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }
# Keys go to the window of that title.
focus() { xdotool windowfocus --sync "$(window "$1")"; }
# Waits (ten seconds at most) until no window of that title is shown.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null || return 0
    sleep 0.1
  done
  echo "the window \"$1\" stays open" >&2
  return 1
}
keys() { xdotool key --delay 20 "$@"; }
# Types the path into the file dialog, which has the focus on its name box.
choose_file() {
  focus Open
  xdotool type --delay 10 "$1"
  keys Return
  gone Open
}

"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# The focus starts in the curve box; "..." is the fourth tab stop after it.
focus "$main"
keys Tab Tab Tab Tab space
choose_file "$curve"
focus "Type de creation"
if [ "$kind" = curve ]; then keys Tab Return; else keys Return; fi  # COURBE, or SURFACE
gone "Type de creation"

# Now the focus is on "Creer": the axis "..." lies four tab stops on, the
# check box five.
focus "$main"
if [ "$axis" != - ]; then
  keys Tab Tab Tab Tab space
  choose_file "$axis"
  focus "$main"
fi
if [ -n "$height" ]; then
  keys Tab Tab Tab Tab Tab space
  # The height box, shown now, stands three tab stops back.
  keys shift+Tab shift+Tab shift+Tab ctrl+a
  xdotool type --delay 10 "$height"
fi
keys Return
focus flatmaker  # the message box
keys Return
gone flatmaker
focus "$main"
keys Escape
trap - EXIT
wait "$pid"
