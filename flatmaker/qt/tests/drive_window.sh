#!/usr/bin/env bash
# Drives the real flatmaker window as a user does, with the keyboard, through
# xdotool in the X display it is given (xvfb-run): the curve file is chosen
# with "...", the question answered, optionally the axis-system file chosen
# and the height given, then Enter creates, the message box is closed and
# Esc ends the program. The program's exit status is the script's.
#
#   drive_window.sh PROGRAM CURVE surface|curve [AXIS|- HEIGHT]
#
# Keys are sent only to a window that is shown and holds the keyboard focus,
# so that none is lost on a slow machine. Every wait is bounded: the script
# gives up, saying what it waited for, well within the test's own timeout.
set -euo pipefail
program=$1 curve=$2 kind=$3 axis=${4:--} height=${5:-}
main="Planar Face Builder"
deadline=$((SECONDS + 75))  # the whole run
patience=20                 # seconds a window may take to come, take the focus or go

fail() {
  echo "$1" >&2
  exit 1
}

# Runs the check until it holds, for SECONDS at most and never past the
# deadline.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds < deadline ? SECONDS + seconds : deadline))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# Sets shown_ids to the ids of the visible windows of that title. A window
# destroyed while xdotool walks the window tree ends its run with an X
# error: then the listing tells nothing and the check fails.
list_shown() {
  local listing
  listing=$(xdotool search --onlyvisible --name "^$1\$" 2>&1) || true
  [[ $listing =~ ^[0-9[:space:]]*$ ]] || return 1
  shown_ids=$listing
}
is_shown() { list_shown "$1" && [ -n "$shown_ids" ]; }
is_gone() { list_shown "$1" && [ -z "$shown_ids" ]; }

# The window of that title holds the focus, asked for if need be; checked
# twice, a moment apart, so that a focus Qt is still moving does not count.
holds_focus() {
  is_shown "$1" || return 1
  local window=${shown_ids%%$'\n'*}
  [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ] ||
    xdotool windowfocus "$window" 2>/dev/null || return 1
  sleep 0.1
  is_shown "$1" && [ "${shown_ids%%$'\n'*}" = "$window" ] &&
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ]
}

# Keys go to the window of that title once it is shown and has the focus.
focus() { wait_for $patience holds_focus "$1" || fail "the window \"$1\" does not take the focus"; }
gone() { wait_for $patience is_gone "$1" || fail "the window \"$1\" stays open"; }
keys() { xdotool key --delay 20 "$@"; }

# The window of that title has gone, or holds the focus: which, in state.
gone_or_focused() {
  state=gone
  is_gone "$1" && return 0
  state=focused
  holds_focus "$1"
}

# Sends what the command sends to the window of that title until the window
# goes, three times at most: only for keys that do the same again while the
# window still shows.
until_gone() {
  local title=$1
  shift
  focus "$title"
  for _ in 1 2 3; do
    "$@"
    wait_for $((patience / 2)) is_gone "$title" && return 0
    wait_for $patience gone_or_focused "$title" || break
    [ "$state" = focused ] || return 0
  done
  fail "the window \"$title\" stays open"
}

# Types the path into the file dialog, which has the focus on its name box,
# over whatever the box holds.
type_path() {
  keys ctrl+a
  xdotool type --delay 10 "$1"
  keys Return
}
choose_file() { until_gone Open type_path "$1"; }

program_ended() { ! kill -0 "$pid" 2>/dev/null; }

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
until_gone flatmaker keys Return  # the message box
until_gone "$main" keys Escape
wait_for $patience program_ended || fail "flatmaker does not end"
trap - EXIT
wait "$pid"
