#!/bin/bash
# check_window_manager.sh VIEWER SAMPLER: runs the real viewer on an X server of its own
# (Xvfb, 1280 × 1000) under a real window manager (openbox), as a user would, for what the
# offscreen platform cannot show: where the window manager puts a stored placement, the
# frame after a maximised start and its restore, the open dialog's completer, the keys, and
# a hand-off bringing the window to the front.
# The server takes the first free display number itself (-displayfd), so runs side by side
# never meet; settings, runtime and home folders are private; everything started here is
# ended here. Exits 77 (skipped) only when Xvfb, openbox or xdotool is not installed.
set -u
viewer=$1
sampler=$2
title="Tarnix TileSet Viewer"
for program in Xvfb openbox xdotool; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "skipped: $program is not installed"
    exit 77
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tnx-wm-XXXXXX")
server=""
manager=""
running=""
finish() {
  for pid in $running $manager $server; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap finish EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Polls a condition every 50 ms for at most $1 seconds.
wait_until() {
  local limit=$(($1 * 20)) i=0
  shift
  until "$@"; do
    i=$((i + 1))
    [ "$i" -ge "$limit" ] && return 1
    sleep 0.05
  done
}

# The X server on a display number it finds free, and the window manager once it manages.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1000x24 -nolisten tcp -nolisten unix-abstract >"$tmp/xvfb.log" 2>&1 &
server=$!
exec 3>&-
wait_until 20 test -s "$tmp/display" || { cat "$tmp/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
mkdir -p "$tmp/home" "$tmp/config" "$tmp/runtime" "$tmp/files"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CACHE_HOME="$tmp/home/cache"
export XDG_DATA_HOME="$tmp/home/data" QT_QPA_PLATFORM=xcb
# In the sanitizer build: the system's D-Bus library, which the toolkit's X11 platform loads,
# keeps a buffer to the end when there is no session bus; that is not the viewer's leak.
echo "leak:libdbus-1.so" >"$tmp/leaks.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tmp/leaks.supp:print_suppressions=0"
unset WAYLAND_DISPLAY QT_LOGGING_RULES QT_SCALE_FACTOR

# Two keys of our own: a window manager's unmaximise and maximise, as a user's click does.
cat >"$tmp/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-F5"><action name="Unmaximize"/></keybind>
    <keybind key="W-F6"><action name="Maximize"/></keybind>
  </keyboard>
</openbox_config>
XML
openbox --sm-disable --config-file "$tmp/rc.xml" --startup "touch $tmp/managing" >"$tmp/openbox.log" 2>&1 &
manager=$!
wait_until 20 test -e "$tmp/managing" || { cat "$tmp/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; }

settings="$tmp/config/Orlundsoft/TarnixTileSetViewer.conf"
store() { # Width Height Left Top State
  mkdir -p "$(dirname "$settings")"
  printf '[General]\nWidth=%s\nHeight=%s\nLeft=%s\nTop=%s\nState=%s\n' "$@" >"$settings"
}
stored() { # the five values as "W H L T S"
  local w h l t s
  w=$(sed -n 's/^Width=//p' "$settings"); h=$(sed -n 's/^Height=//p' "$settings")
  l=$(sed -n 's/^Left=//p' "$settings"); t=$(sed -n 's/^Top=//p' "$settings")
  s=$(sed -n 's/^State=//p' "$settings")
  echo "$w $h $l $t $s"
}

window=""
shown() { window=$(xdotool search --onlyvisible --pid "$running" --name "^$title\$" 2>/dev/null | head -n1); [ -n "$window" ]; }
geometry() { xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
# The window manager has done with the window: the same geometry in three polls running.
last=""
same=0
settled_once() {
  local now
  now=$(geometry)
  if [ -n "$now" ] && [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
  last=$now
  [ "$same" -ge 3 ]
}
settled() { last=""; same=0; wait_until 10 settled_once; }
# The viewer's own windows on show: the main window, and any dialog or popup of it.
visible_windows() { xdotool search --onlyvisible --pid "$running" 2>/dev/null | wc -l; }
windows_are() { [ "$(visible_windows)" -eq "$1" ]; }
# Read afresh at each poll.
geometry_is() { [ "$(geometry)" = "$1" ]; }
geometry_is_not() { [ "$(geometry)" != "$1" ]; }
# Gone, or a zombie waiting to be reaped (the state after the name in /proc's stat line).
ended() { [ ! -e "/proc/$running/stat" ] || [ "$(sed 's/.*) //' "/proc/$running/stat" 2>/dev/null | cut -c1)" = Z ]; }

start() { # arguments of the viewer; its output is kept
  "$viewer" "$@" >"$tmp/out" 2>"$tmp/err" &
  running=$!
  wait_until 20 shown || { fail "the window did not appear ($*)"; return 1; }
  settled || fail "the window did not settle ($*)"
}
# Ends the viewer as a logout does, the orderly way; it stores its placement.
stop() {
  kill -TERM "$running" 2>/dev/null
  wait_until 20 ended || { fail "the viewer did not end on SIGTERM"; kill -KILL "$running" 2>/dev/null; }
  wait "$running"
  local status=$?
  running=""
  [ "$status" -eq 0 ] || fail "the viewer ended with status $status"
}
quiet() { # a normal run prints nothing on the terminal
  [ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ] || fail "$1: the viewer printed: $(cat "$tmp/out" "$tmp/err")"
}

# 1. A stored placement under the window manager: on screen as stored, or pulled back onto
# the screen when too little of it would show; a size below the minimum grows to it.
while read -r given expected; do
  # shellcheck disable=SC2086
  store ${given//,/ } 0
  start || continue
  on_screen=$(geometry)
  stop
  quiet "placement $given"
  got=$(stored)
  [ "$got" = "${expected//,/ } 0" ] || fail "stored $given came back as $got, not $expected"
  eval "$on_screen"
  if [ "$X" -ge 1280 ] || [ "$Y" -ge 1000 ] || [ $((X + WIDTH)) -le 0 ] || [ $((Y + HEIGHT)) -le 0 ]; then
    fail "stored $given: the window lies off the screen at $on_screen"
  fi
done <<'ROWS'
700,600,101,140 700,600,101,140
700,600,3000,100 700,600,580,100
700,600,-100000,-100000 700,600,0,0
0,0,100,100 200,150,100,100
ROWS

# 2. A maximised start, then restored by the window manager: the stored rectangle exactly,
# the same on screen as a normal start there, and no shrinking from one start to the next.
store 700 600 101 140 0
start && normal=$(geometry) && stop
for run in 1 2 3 4; do
  store 700 600 101 140 2
  start || continue
  xdotool key super+F5
  wait_until 10 geometry_is "$normal" || fail "run $run: restored at $(geometry), a normal start is at $normal"
  stop
  quiet "maximised start $run"
  got=$(stored)
  [ "$got" = "700 600 101 140 0" ] || fail "run $run: restored and closed, stored $got, not 700 600 101 140 0"
done
for cycle in 1 2 3; do # closed maximised each time, restored in between
  # shellcheck disable=SC2046
  store $(stored | cut -d' ' -f1-4) 2
  start || continue
  xdotool key super+F5
  wait_until 10 geometry_is "$normal" || fail "cycle $cycle: restored at $(geometry), not $normal"
  xdotool key super+F6
  wait_until 10 geometry_is_not "$normal" || fail "cycle $cycle: the window was not maximised again"
  stop
  got=$(stored)
  [ "$got" = "700 600 101 140 2" ] || fail "cycle $cycle: stored $got, not 700 600 101 140 2"
done

# 3. The open dialog: Ctrl+O opens it in the folder of the file on show; a path typed into
# its name field with Enter opens that file, and no completer popup stays behind; Ctrl+Q
# ends the program, storing its placement.
"$sampler" "$tmp/files/first.tnx" >/dev/null
"$sampler" "$tmp/files/second.tnx" --tiles 50 >/dev/null
store 700 600 101 140 0
export QT_LOGGING_RULES="tarnix.viewer.open.info=true"
if start "$tmp/files/first.tnx"; then
  wait_until 10 grep -q "shown File: first.tnx" "$tmp/err" || fail "the first argument was not shown"
  xdotool windowactivate "$window" 2>/dev/null
  xdotool key ctrl+o
  wait_until 10 windows_are 2 || fail "Ctrl+O showed no dialog"
  # Typed a key at a time, as a user does: the completer offers the name on the way.
  xdotool type --delay 20 "second.tn"
  wait_until 10 windows_are 3 || fail "the name field offered no completion (the dialog does not start in $tmp/files?)"
  xdotool type --delay 20 "x"
  xdotool key Return
  wait_until 10 grep -q "shown File: second.tnx" "$tmp/err" || fail "the typed name was not opened"
  wait_until 10 windows_are 1 || fail "$(($(visible_windows) - 1)) window(s) of the dialog stayed on screen after Enter"
  xdotool key ctrl+q
  if wait_until 10 ended; then
    wait "$running"
    status=$?
    running=""
    [ "$status" -eq 0 ] || fail "Ctrl+Q: the viewer ended with status $status"
  else
    fail "Ctrl+Q did not end the viewer"
    stop
  fi
  others=$(grep -v '^tarnix.viewer.open: ' "$tmp/err")
  [ -z "$others" ] || fail "the viewer printed: $others"
fi
unset QT_LOGGING_RULES

# 4. Copy on the X server's own clipboard: the selected tile when one is selected, the whole
# sheet otherwise, read back by another program as a PNG.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
copied_is() { # expected size WxH
  xclip -selection clipboard -t image/png -o >"$tmp/copied.png" 2>/dev/null && [ "$(png_size "$tmp/copied.png")" = "$1" ]
}
if command -v xclip >/dev/null 2>&1 && start "$tmp/files/first.tnx"; then
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key ctrl+c
  wait_until 10 copied_is 320x960 || fail "Copy with no tile selected gave $(png_size "$tmp/copied.png"), not the sheet"
  # A click on the sheet's first tile (the pane's top row, centred in a 495-wide window).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH / 2 - 160 + 10)) 40 click 1
  xdotool key ctrl+c
  wait_until 10 copied_is 32x32 || fail "Copy with a tile selected gave $(png_size "$tmp/copied.png"), not the tile"
  xdotool key Escape ctrl+c
  wait_until 10 copied_is 320x960 || fail "Copy after Escape gave $(png_size "$tmp/copied.png"), not the sheet"
  stop
fi

# 5. The view's keys as a real keyboard sends them (a shifted key also reads as its shifted
# symbol, which must not make a shortcut ambiguous): what each leaves is read back from the
# view's stored zoom, "Zoom Reduce".
view_stored() {
  local zoom reduce
  zoom=$(sed -n '/^\[View\]/,/^\[/s/^Zoom=//p' "$settings")
  reduce=$(sed -n '/^\[View\]/,/^\[/s/^Reduce=//p' "$settings")
  echo "${zoom:-none} ${reduce:-1}"
}
while IFS='|' read -r keys expected; do
  store 700 600 101 140 0
  start "$tmp/files/first.tnx" || continue
  xdotool windowactivate --sync "$window" 2>/dev/null
  # shellcheck disable=SC2086
  xdotool key --delay 150 $keys
  stop
  got=$(view_stored)
  [ "$got" = "${expected//,/ }" ] || fail "keys $keys left the view at $got, not ${expected//,/ }"
done <<'ROWS'
ctrl+equal|2,1
ctrl+plus|2,1
ctrl+equal ctrl+equal ctrl+minus|2,1
ctrl+shift+minus|1,2
ctrl+shift+minus ctrl+shift+minus ctrl+minus|1,8
ctrl+shift+minus ctrl+equal|1,1
ROWS

# 6. A file handed to the running viewer brings its window to the front over another
# program's window, with the desktop's startup id of the start and without one. The other
# window is a viewer of its own session (a runtime folder of its own).
mkdir -p "$tmp/runtime2"
chmod 700 "$tmp/runtime2"
owned_by() { # the visible main window of process $1
  local w
  for w in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
    [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
active_is() { [ "$(xdotool getwindowpid "$(xdotool getactivewindow 2>/dev/null)" 2>/dev/null)" = "$1" ]; }
on_top_is() { # the window manager's stacking order ends with $1
  local stacking
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/.*, //')
  [ -n "$stacking" ] && [ "$((stacking))" = "$1" ]
}
while read -r token; do
  [ "$token" = "-" ] && token=""
  store 700 600 101 140 0
  start "$tmp/files/first.tnx" || continue
  ours=$window
  XDG_RUNTIME_DIR="$tmp/runtime2" "$viewer" "$tmp/files/first.tnx" >/dev/null 2>&1 &
  other=$!
  other_window=""
  wait_until 20 eval 'other_window=$(owned_by "$other")' || fail "the other window did not appear"
  if [ -n "$other_window" ]; then
    xdotool windowactivate --sync "$other_window" 2>/dev/null
    wait_until 10 active_is "$other" || fail "the other window could not be brought to the front"
    if env ${token:+DESKTOP_STARTUP_ID="$token"} "$viewer" "$tmp/files/second.tnx" 2>"$tmp/handoff.err"; then
      wait_until 10 active_is "$running" || fail "token '${token:-none}': the viewer stayed behind after a hand-off"
      if command -v xprop >/dev/null 2>&1; then
        wait_until 10 on_top_is "$ours" || fail "token '${token:-none}': the window is not on top"
        # The start's own id reached the window, for the window manager to match the launch.
        if [ -n "$token" ]; then
          id=$(xprop -id "$ours" _NET_STARTUP_ID 2>/dev/null | sed -n 's/^_NET_STARTUP_ID(UTF8_STRING) = "\(.*\)"$/\1/p')
          [ "$id" = "$token" ] || fail "the window carries the startup id '$id', not '$token'"
        fi
      fi
    else
      fail "token '${token:-none}': the hand-off failed: $(cat "$tmp/handoff.err")"
    fi
  fi
  kill -TERM "$other" 2>/dev/null
  wait "$other" 2>/dev/null
  stop
done <<'ROWS'
-
tnx-check/|usr|bin|TileSetViewer/1-0-host_TIME1
ROWS

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) under the window manager failed" >&2
  exit 1
fi
echo "under Xvfb and openbox: all checks passed"
