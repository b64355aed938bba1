#!/bin/sh
# The Windows viewer under wine on an X display of its own (Xvfb): a second start hands its
# file to the first one's window and ends with 0, leaving one window; the five placement
# values are in the registry after the close and place the window on the next start; a
# junk value is reported and healed; Reload shows a changed file; the sheet painted equals
# the exporter's RGB PNG as far as the pane shows it, at zoom 1, 2 and 8 from its first
# column, after the keys scroll it and after minimise, maximise and restore; the status text
# keeps its room and the readout follows the pointer; another program's WM_QUIT and an
# oversized record end nothing.
#
# usage: check_windows_viewer.sh VIEWER PROBE SAMPLE EXPORTER BUILD_FOLDER
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
viewer=$(absolute "$1")
probe=$(absolute "$2")
sample=$(absolute "$3")
exporter=$(absolute "$4")
build=$(cd "$5" && pwd)
command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 ||
  { echo "no Xvfb or xdotool: the window test is skipped"; exit 77; }
work=$(mktemp -d "$build/viewer-check.XXXXXX")
# A wine prefix of its own, whose services start with this test's display.
export WINEPREFIX="$build/wine-window" WINEDEBUG=-all LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
first=
xvfb=
wm=
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
# wait_for SECONDS COMMAND...: until the command succeeds, or fail once SECONDS have passed
# (by the clock: a probe under wine takes a while itself).
wait_for() {
  deadline=$(( $(date +%s) + $1 ))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
wait_for 20 test -s "$work/display" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
# A window manager, without which wine's maximised window keeps its size on the X server.
command -v openbox >/dev/null 2>&1 || { echo "no openbox: the window test is skipped"; exit 77; }
openbox >/dev/null 2>&1 &
wm=$!
# wine's first start leaves services behind that keep its output open: never in a pipe.
wineserver -p >/dev/null 2>&1 || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
# A run killed in its DPI section leaves LogPixels behind: every check starts at the system's.
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 </dev/null || true

failures=0
fail() {
  # printf, not echo: a Windows path's \c or \f is data, never an escape.
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}
# probe COMMAND: the probe's answer in $answer (through a file, never a pipe).
probe() {
  wine "$probe" "$@" >"$work/answer" 2>/dev/null </dev/null || true
  answer=$(tr -d '\r' <"$work/answer")
}
status_names() {
  probe status
  case $answer in "File: $1 "*) return 0 ;; esac
  return 1
}
window_gone() {
  probe count
  [ "$answer" = 0 ]
}
window_shown() {
  probe count
  [ "$answer" = 1 ]
}
start_viewer() {
  (cd "$work" && exec wine "$viewer" "$@" >/dev/null 2>&1 </dev/null) &
  first=$!
}
close_viewer() {
  probe close
  wait_for 30 window_gone || fail "the window did not close"
  wait "$first" || fail "the viewer ended with $?"
  first=
}
key='HKCU\Software\Orlundsoft\TarnixTileSetViewer'
# registry_value NAME: the value's data as a decimal number, or its type when not a DWORD.
registry_value() {
  wine reg query "$key" /v "$1" >"$work/reg" 2>/dev/null </dev/null || { echo missing; return; }
  line=$(tr -d '\r' <"$work/reg" | grep -i "^ *$1 ")
  set -- $line
  if [ "$2" = REG_DWORD ]; then printf '%d\n' "$3"; else echo "$2"; fi
}

(cd "$work" && wine "$sample" castle.tnx --tiles 300 >/dev/null 2>&1 </dev/null &&
  wine "$sample" "Château.tnx" --tiles 40 >/dev/null 2>&1 </dev/null &&
  wine "$exporter" --rgb castle.tnx castle.png >/dev/null 2>&1 </dev/null) || { echo "FAIL: no samples" >&2; exit 1; }
wine reg delete "$key" /f >/dev/null 2>&1 </dev/null || true

# Two starts, one window, the second start's file on show.
start_viewer castle.tnx
wait_for 60 status_names castle.tnx || fail "the first start did not show castle.tnx (status: $answer)"
# The pane's pixels, once painted, against the exporter's sheet.
sheet_painted() {
  wine "$probe" sheet castle.png >"$work/answer" 2>/dev/null </dev/null
}
(cd "$work" && wait_for 10 sheet_painted) || fail "the pane does not show the exporter's sheet: $(cat "$work/answer")"
echo "the pane against the exporter's sheet: $(tr -d '\r' <"$work/answer")"
# sheet_shows ZOOM LEFT TOP: the pane shows the sheet so (see the probe).
sheet_shows() {
  wine "$probe" sheet castle.png "$@" >"$work/answer" 2>/dev/null </dev/null
}
shows() {
  (cd "$work" && wait_for 20 sheet_shows "$@") || fail "$what: $(tr -d '\r' <"$work/answer")"
}

# The status line at the designed size: the designed text whole in its part.
probe parts
[ "${answer%%
*}" = fits ] || fail "the status text has not its room at the designed size: $answer"

# Keys scroll the pane: Down by a tile's side, Page Down by a pane's height, End to the
# bottom, Home back to the top.
probe key 40 # VK_DOWN
what="Down" shows 1 c 32
probe key 36 # VK_HOME
probe key 34 # VK_NEXT
what="Page Down" shows 1 c page
probe key 35 # VK_END
what="End" shows 1 c end
probe key 36
what="Home" shows 1 c 0

# Zoomed, every column can be scrolled to: the first at the pane's left edge.
probe command 104
probe scroll left
probe scroll top
what="zoom 2 from the first column" shows 2 0 0
for step in 3 4 5 6 7 8; do probe command 104; done
probe scroll left
probe scroll top
what="zoom 8 from the first column" shows 8 0 0
probe command 106
probe scroll top
what="back at zoom 1, centred" shows 1
# Ctrl+wheel zooms about the pointer: the sheet pixel under it stays there. Ctrl+Shift+= is
# Zoom In too.
point=$(wine "$probe" tilepoint 3 1 2>/dev/null </dev/null | tr -d '\r')
xdotool mousemove $point
xdotool keydown ctrl click 4 keyup ctrl
anchored() {
  wine "$probe" anchor castle.png 2 112 48 >"$work/answer" 2>/dev/null </dev/null
}
(cd "$work" && wait_for 20 anchored) || fail "Ctrl+wheel: $(tr -d '\r' <"$work/answer")"
xdotool key ctrl+shift+equal
probe scroll left
probe scroll top
what="Ctrl+Shift+= to zoom 3" shows 3 0 0
probe command 106
probe scroll top
xdotool mousemove 5 1020
what="back at zoom 1 again" shows 1

set +e
(cd "$work" && timeout 60 wine "$viewer" "Château.tnx" >/dev/null 2>&1 </dev/null)
second=$?
set -e
[ "$second" = 0 ] || fail "the second start ended with $second"
status_names "Château.tnx" || fail "the hand-off did not open Château.tnx (status: $answer)"
echo "after the hand-off: $answer"
probe count
[ "$answer" = 1 ] || fail "$answer viewer windows instead of one"
# F5 (Reload, command 102) shows the file as it is now.
(cd "$work" && wine "$sample" "Château.tnx" --tiles 60 >/dev/null 2>&1 </dev/null)
probe command 102 >/dev/null
reloaded() {
  probe status
  case $answer in *"Tilecount: 60") return 0 ;; esac
  return 1
}
wait_for 30 reloaded || fail "Reload did not show the file's new content (status: $answer)"
# A second start without a file changes nothing.
(cd "$work" && timeout 60 wine "$viewer" >/dev/null 2>&1 </dev/null) || fail "a second start without a file ended with $?"
status_names "Château.tnx" || fail "a start without a file changed the sheet on show"
# Another program's WM_QUIT, and a record of 2 MiB: neither ends the viewer, which still takes
# a hand-off and stores its placement when it is closed.
probe quit
probe copydata 2097152
[ -z "$answer" ] || echo "a record of 2 MiB: $answer"
if wait_for 3 window_gone; then fail "the viewer ended on another program's WM_QUIT or a 2 MiB record"; fi
(cd "$work" && timeout 60 wine "$viewer" castle.tnx >/dev/null 2>&1 </dev/null) || fail "a hand-off after them ended with $?"
status_names castle.tnx || fail "after WM_QUIT and a 2 MiB record the hand-off did not open castle.tnx"
close_viewer

# The five values after the close, and the window placed by them on the next start.
for name in Width Height Left Top State; do
  value=$(registry_value $name)
  case $value in ''|missing|REG_*) fail "registry value $name: $value" ;; esac
done
wine reg add "$key" /v Left /t REG_DWORD /d 123 /f >/dev/null 2>&1 </dev/null
wine reg add "$key" /v Top /t REG_DWORD /d 77 /f >/dev/null 2>&1 </dev/null
wine reg add "$key" /v Width /t REG_DWORD /d 640 /f >/dev/null 2>&1 </dev/null
wine reg add "$key" /v Height /t REG_DWORD /d 480 /f >/dev/null 2>&1 </dev/null
start_viewer castle.tnx
wait_for 60 status_names castle.tnx || fail "the start with a stored placement did not show castle.tnx"
probe placement
echo "placement read back: $answer"
[ "$answer" = "123 77 640 480 0" ] || fail "placement from the registry: $answer, not 123 77 640 480 0"

# Every change of size or state centres the sheet again, with a stored placement too (whose
# width the design compares the window's with).
state_is() {
  probe placement
  [ "${answer##* }" = "$1" ]
}
probe show min
wait_for 20 state_is 1 || fail "the window did not minimise: $answer"
probe show restore
wait_for 20 state_is 0 || fail "the window did not come back from minimised: $answer"
what="restored from minimised" shows 1
probe show max
wait_for 20 state_is 2 || fail "the window did not maximise: $answer"
what="maximised" shows 1
# With room beside the status text, the readout of the tile under the pointer, gone once the
# pointer leaves the pane.
readout_reads() {
  probe parts
  readout=$(echo "$answer" | sed -n 3p)
  case $readout in $1) return 0 ;; esac
  return 1
}
point=$(wine "$probe" tilepoint 3 1 2>/dev/null </dev/null | tr -d '\r')
xdotool mousemove $point
wait_for 20 readout_reads 'Tile 13  *' || fail "the readout under tile 13 reads: $readout"
xdotool mousemove 5 1020
wait_for 20 readout_reads '' || fail "the readout stays when the pointer has left: $readout"
probe show restore
wait_for 20 state_is 0 || fail "the window did not come back from maximised: $answer"
what="restored from maximised" shows 1

close_viewer
[ "$(registry_value Left)" = 123 ] && [ "$(registry_value Width)" = 640 ] ||
  fail "the placement was not stored back unchanged"

# A junk value is told in a box naming it, as on Linux; the window still opens with its file,
# and the next store heals the value.
wine reg add "$key" /v Width /t REG_SZ /d junk /f >/dev/null 2>&1 </dev/null
start_viewer castle.tnx
box_names_width() {
  probe box
  case $answer in *'"Width"'*) return 0 ;; esac
  return 1
}
wait_for 60 box_names_width || fail "no box names the junk Width value (${answer:-none})"
wait_for 60 status_names castle.tnx || fail "with a junk value the viewer did not show its file"
close_viewer
[ "$(registry_value Width)" != REG_SZ ] || fail "the junk Width value was not healed"

# A file named at start that does not exist is told in the designed box. The session's end
# stores the placement, even when the process is then ended without its window's destruction.
wine reg delete "$key" /f >/dev/null 2>&1 </dev/null || true
start_viewer missing.tnx
box_cannot_read() {
  probe box
  case $answer in "Error with reading the File"*) return 0 ;; esac
  return 1
}
wait_for 60 box_cannot_read || fail "no box for a missing file named at start (${answer:-none})"
probe endsession
kill -9 "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
first=
wait_for 30 window_gone || fail "the viewer's window stayed after its process was ended"
[ "$(registry_value State)" != missing ] || fail "the end of the session did not store the placement"

# ---- Files and the hand-off -----------------------------------------------------------------
# --help (the Windows edition's own text) and --version print and end without a window. A second start
# naming no file says so on standard error and ends with 1; a hand-off brings the window
# forward; a pipe's name is refused before it is connected to, and the box names the file and
# the system's reason; a flood of bad records raises one box at a time; the recent files; the
# next and previous file in the folder; the file followed on disk; a running viewer that does
# not answer leaves the start to show its file itself.
winfiles_checks() {
  timeout 60 wine "$viewer" --help >"$work/help" 2>/dev/null </dev/null || fail "--help ended with $?"
  [ "$(head -n 1 "$work/help")" = "Usage: TileSetViewer [FILE.tnx]" ] && grep -q -- '--version' "$work/help" &&
    grep -q -- '--register-file-type' "$work/help" && ! grep -q -- '--screenshot' "$work/help" ||
    fail "--help printed: $(head -c 200 "$work/help")"
  timeout 60 wine "$viewer" --version >"$work/version" 2>/dev/null </dev/null || fail "--version ended with $?"
  grep -q '^TileSetViewer [0-9][0-9.]*$' "$work/version" || fail "--version printed: $(head -c 200 "$work/version")"
  probe count
  [ "$answer" = 0 ] || fail "--help or --version left $answer windows"

  start_viewer castle.tnx
  wait_for 60 status_names castle.tnx || fail "the viewer did not show castle.tnx (status: $answer)"
  set +e
  (cd "$work" && timeout 60 wine "$viewer" nosuch.tnx >/dev/null 2>"$work/said" </dev/null)
  said=$?
  set -e
  [ "$said" = 1 ] || fail "a second start naming no file ended with $said, not 1"
  grep -q '^TileSetViewer: cannot open nosuch\.tnx: .*; nothing was handed to the running viewer' "$work/said" ||
    fail "a second start naming no file said: $(tr -d '\r' <"$work/said")"
  probe box
  [ -z "$answer" ] || fail "a start naming no file raised a box: $answer"

  # The hand-off restores the minimised window and brings it forward.
  probe show min
  wait_for 20 state_is 1 || fail "the window did not minimise: $answer"
  (cd "$work" && timeout 60 wine "$viewer" "Château.tnx" >/dev/null 2>&1 </dev/null) || fail "the hand-off ended with $?"
  wait_for 30 status_names "Château.tnx" || fail "the hand-off did not open Château.tnx"
  forward() {
    probe winfiles-state
    [ "$answer" = "normal front" ]
  }
  wait_for 20 forward || fail "the hand-off left the window $answer"

  # A pipe's name is never connected to; the box names it and why.
  probe winfiles-pipe viewer-check.tnx
  case $answer in
  "not connected
Error with reading the File"*"File: \\\\.\\pipe\\viewer-check.tnx
Reason: "?*) ;;
  *) fail "a pipe handed over: $answer" ;;
  esac
  status_names "Château.tnx" || fail "the pipe changed the sheet on show"

  # Bad records in a flood: one box at a time, each naming its file and the reason.
  probe winfiles-flood 4 missing.tnx
  one_box() {
    probe winfiles-boxes
    [ "$answer" -ge 1 ]
  }
  wait_for 20 one_box || fail "no box for a missing file handed over"
  [ "$answer" = 1 ] || fail "$answer boxes at once for a flood of bad records"
  closed=0
  box_up() {
    probe winfiles-boxes
    [ "$answer" -ge 1 ]
  }
  while [ "$closed" -lt 4 ] && wait_for 20 box_up; do
    [ "$answer" = 1 ] || fail "$answer boxes at once after $closed were closed"
    probe box
    case $answer in
    "Error with reading the File"*"File: missing.tnx
Reason: "?*) ;;
    *) fail "the box for a missing file handed over: $answer" ;;
    esac
    closed=$((closed + 1))
  done
  [ "$closed" = 4 ] || fail "$closed boxes for 4 bad records"

  # A start ends only once its file is open or its box closed: one whose file gets a box is
  # still there while the box is up, and one whose file waits behind that box, when the
  # viewer ends first, says so and ends with 1.
  printf 'not a tileset at all' >"$work/junk.tnx"
  (cd "$work" && exec wine "$viewer" junk.tnx >/dev/null 2>&1 </dev/null) &
  junk=$!
  wait_for 30 box_up || fail "no box for a file that is no tileset"
  kill -0 "$junk" 2>/dev/null || fail "the start of a file with a box up ended before its box was closed"
  probe winfiles-ticket
  ticket=$answer
  (cd "$work" && exec wine "$viewer" castle.tnx >/dev/null 2>"$work/waiting-said" </dev/null) &
  waiting=$!
  queued() {
    probe winfiles-ticket
    [ "$answer" -gt "$ticket" ]
  }
  wait_for 30 queued || fail "the start behind a box was not queued"
  kill -0 "$waiting" 2>/dev/null || fail "the start behind a box ended before its file was open"
  probe close
  set +e
  wait "$waiting"
  said=$?
  set -e
  [ "$said" = 1 ] || fail "a start whose file waited when the viewer ended ended with $said, not 1"
  grep -q '^TileSetViewer: the running viewer ended before it opened castle\.tnx' "$work/waiting-said" ||
    fail "a start whose file waited when the viewer ended said: $(tr -d '\r' <"$work/waiting-said")"
  wait "$junk" 2>/dev/null || true
  wait_for 30 window_gone || fail "the window did not close with a box up"
  wait "$first" 2>/dev/null || true
  first=
  rm -f "$work/junk.tnx" # not a neighbour for Next and Previous below

  # Open Recent: the files opened, newest first, in the registry beside the placement, chosen
  # by a later start from its start pane and from the File menu; a file that is gone leaves
  # the list with the usual box; Clear List empties it.
  recent_entry() {
    wine reg query "$key"'\RecentFiles' /v "$1" >"$work/reg" 2>/dev/null </dev/null || { echo missing; return; }
    tr -d '\r' <"$work/reg" | sed -n "s/^ *$1 *REG_SZ *//p"
  }
  # Read again until it holds: a query of wine's registry from another process can come back
  # empty while the machine is busy.
  recent_is() {
    entry=$(recent_entry "$1")
    case $entry in *"$2") return 0 ;; esac
    return 1
  }
  wait_for 20 recent_is 1 'teau.tnx' || fail "the newest recent file: $entry"
  wait_for 20 recent_is 2 '\castle.tnx' || fail "the second recent file: $entry"
  [ "$(recent_entry 3)" = missing ] || fail "a file that did not open is in the recent list: $(recent_entry 3)"
  # Without a file, the start pane lists them; a click opens one, and the pane goes.
  start_viewer
  start_lists() {
    probe winfiles-start
    case $answer in "shown
"*'teau.tnx
'*'\castle.tnx') return 0 ;; esac
    return 1
  }
  wait_for 60 start_lists || fail "the start pane without a file: $answer"
  probe winfiles-start-click 2
  wait_for 30 status_names castle.tnx || fail "the start pane's click did not open castle.tnx (status: $answer)"
  probe winfiles-start
  [ "${answer%%
*}" = hidden ] || fail "the start pane stayed over the sheet: $answer"
  wait_for 20 recent_is 1 '\castle.tnx' || fail "the file opened from the list is not first: $entry"
  (cd "$work" && wine "$sample" gone.tnx --tiles 20 >/dev/null 2>&1 </dev/null)
  (cd "$work" && timeout 60 wine "$viewer" gone.tnx >/dev/null 2>&1 </dev/null) || fail "the hand-off of gone.tnx ended with $?"
  wait_for 60 status_names gone.tnx || fail "the viewer did not show gone.tnx"
  probe command 1202 # the third place: Château.tnx
  wait_for 30 status_names "Château.tnx" || fail "Open Recent did not open Château.tnx (status: $answer)"
  wait_for 20 recent_is 1 'teau.tnx' || fail "the file opened from the menu is not first: $entry"
  rm -f "$work/gone.tnx"
  probe command 1201 # gone.tnx, now second
  wait_for 20 box_cannot_read || fail "no box for a recent file that is gone (${answer:-none})"
  case $answer in *"File: "*gone.tnx*"Reason: "?*) ;; *) fail "the box for a recent file that is gone: $answer" ;; esac
  case "$(recent_entry 1) $(recent_entry 2) $(recent_entry 3)" in
  *gone.tnx*) fail "a recent file that is gone stayed in the list" ;;
  esac
  probe command 1210 # Clear List
  cleared() { [ "$(recent_entry 1)" = missing ]; }
  wait_for 20 cleared || fail "Clear List left $(recent_entry 1)"

  # Files dragged as Explorer drags them: refused while dragging when none is a tileset (by
  # its name or its first bytes), several dropped at once opened one after another.
  mkdir -p "$work/dropped"
  (cd "$work/dropped" && wine "$sample" one.tnx --tiles 20 >/dev/null 2>&1 </dev/null &&
    wine "$sample" two.dat --tiles 30 >/dev/null 2>&1 </dev/null)
  echo 'not a tileset' >"$work/dropped/notes.txt"
  drag() {
    (cd "$work/dropped" && probe drag "$@")
    answer=$(tr -d '\r' <"$work/answer")
  }
  xdotool mousemove $(wine "$probe" tilepoint 3 1 2>/dev/null </dev/null | tr -d '\r')
  drag drop notes.txt
  [ "$answer" = "while dragging none, ended none" ] || fail "a drag of no tileset: $answer"
  drag drop notes.txt one.tnx two.dat
  [ "$answer" = "while dragging copy, ended copy" ] || fail "a drag of two tilesets and a note: $answer"
  wait_for 30 status_names two.dat || fail "the drop did not open two.dat last (status: $answer)"
  wait_for 20 recent_is 2 '\one.tnx' || fail "the drop did not open one.tnx before two.dat: $entry"
  [ "$(recent_entry 3)" = missing ] || fail "the drop opened more than its tilesets: $(recent_entry 3)"
  drag cancel one.tnx
  [ "$answer" = "while dragging copy, ended none" ] || fail "a drag given up: $answer"
  status_names two.dat || fail "a drag given up changed the sheet on show (status: $answer)"

  # A large file is read off the window's thread under the busy cursor: the thread answers
  # while it reads, and the cursor is back once the file is on show.
  (cd "$work/dropped" && wine "$sample" large.tnx --tiles 65536 >/dev/null 2>&1 </dev/null)
  (cd "$work/dropped" && probe busy large.tnx)
  answer=$(tr -d '\r' <"$work/answer")
  echo "reading 65,536 tiles: $(echo "$answer" | sed -n 2p)"
  answer=$(echo "$answer" | sed -n 1p)
  case $answer in
  "opened, busy in "[1-9]*" answers, then not busy") ;;
  *) fail "reading a large file: $answer" ;;
  esac
  close_viewer

  # Next and Previous Tileset in Folder in natural order, wrapping; the file on show followed
  # on disk: reloaded when rewritten, a half-written file told and not shown.
  (cd "$work" && wine "$sample" set2.tnx --tiles 30 >/dev/null 2>&1 </dev/null &&
    wine "$sample" set10.tnx --tiles 40 >/dev/null 2>&1 </dev/null)
  start_viewer castle.tnx
  wait_for 60 status_names castle.tnx || fail "the viewer did not show castle.tnx"
  for next in "Château.tnx" set2.tnx set10.tnx castle.tnx; do
    probe command 1220
    wait_for 30 status_names "$next" || fail "Next Tileset in Folder did not open $next (status: $answer)"
  done
  xdotool key ctrl+Prior
  wait_for 30 status_names set10.tnx || fail "Ctrl+Page Up did not open set10.tnx (status: $answer)"
  counts() {
    probe status
    case $answer in *"Tilecount: $1") return 0 ;; esac
    return 1
  }
  (cd "$work" && wine "$sample" set10.tnx --tiles 70 >/dev/null 2>&1 </dev/null)
  wait_for 30 counts 70 || fail "a rewritten file was not reloaded (status: $answer)"
  # Maximised, so that the bar has room for the notice beside the status text.
  probe show max
  wait_for 20 state_is 2 || fail "the window did not maximise: $answer"
  (cd "$work" && head -c "$(($(wc -c <set10.tnx) / 2))" set10.tnx >half.tnx && cat half.tnx >set10.tnx)
  notice_reads() {
    probe parts
    notice=$(echo "$answer" | sed -n 4p)
    [ "$notice" = "$1" ]
  }
  wait_for 30 notice_reads "set10.tnx is incomplete (still being written?); the sheet shown is the one read before" ||
    fail "a half-written file: the notice reads '$notice'"
  counts 70 || fail "a half-written file changed the sheet on show (status: $answer)"
  (cd "$work" && wine "$sample" set10.tnx --tiles 80 >/dev/null 2>&1 </dev/null)
  wait_for 30 counts 80 || fail "the file written whole again was not reloaded (status: $answer)"
  notice_reads "" || fail "the notice stayed after the reload: $notice"
  close_viewer

  # A running viewer that does not answer: the start shows its file itself after the wait.
  rm -f "$work/standin-end"
  (cd "$work" && exec wine "$probe" winfiles-standin standin-end >"$work/standin" 2>/dev/null </dev/null) &
  standin=$!
  standin_ready() { grep -q ready "$work/standin"; }
  wait_for 30 standin_ready || fail "the stand-in did not start"
  (cd "$work" && TNX_HANDOFF_WAIT_MS=500 exec wine "$viewer" castle.tnx >/dev/null 2>"$work/said" </dev/null) &
  first=$!
  told() { grep -q 'did not answer' "$work/said"; }
  wait_for 60 told || fail "the start did not tell that the running viewer did not answer"
  grep -q '^TileSetViewer: the running viewer did not answer within 500 ms; showing castle\.tnx in a window of its own' \
    "$work/said" || fail "the start without an answer said: $(tr -d '\r' <"$work/said")"
  : >"$work/standin-end"
  wait "$standin" || true
  wait_for 60 status_names castle.tnx || fail "the start without an answer did not show castle.tnx itself"
  close_viewer
}
winfiles_checks
# ---- The palette, Copy and Export ----------------------------------------------------------
# What needs a sheet is greyed while none is shown. Export Sheet writes tileset-export's very
# bytes; Export Tile the selected rectangle, under the name the Save dialog suggests; Export
# Palette the exporter's palette file. Copy puts the tiles on the clipboard as a bitmap and as
# the exporter's PNG under "PNG". The palette panel shows the 256 colours with their use, and a
# click on one (or Space on the one the arrows reach) highlights its pixels on the sheet, Ctrl+C
# there copies its value; the colours of the selected tile are marked.
# What was copied stays after the close.
palette_section() {
  windows_path() { printf 'Z:%s' "$work/$1" | tr / '\\'; }
  # The probe in the test's folder, where the PNGs are.
  probe_here() {
    (cd "$work" && probe "$@")
    answer=$(tr -d '\r' <"$work/answer")
  }
  (cd "$work" && wine "$exporter" castle.tnx castle-indexed.png >/dev/null 2>&1 </dev/null &&
    wine "$exporter" --palette castle-ref.gpl castle.tnx >/dev/null 2>&1 </dev/null) ||
    { fail "the exporter wrote no reference"; return; }
  # The window at the screen's right edge: the panel opens at its left, wholly on the screen
  # and clear of the pane, or the checks below read the wrong pixels.
  wine reg delete "$key" /f >/dev/null 2>&1 </dev/null || true
  for value in Left:640 Top:0 Width:640 Height:480 State:0; do
    wine reg add "$key" /v "${value%%:*}" /t REG_DWORD /d "${value#*:}" /f >/dev/null 2>&1 </dev/null
  done
  start_viewer
  wait_for 60 window_shown || { fail "the viewer without a file did not start"; return; }
  probe palette-menu 101 102 1300 1301 1302
  [ "$answer" = "grey grey grey grey grey" ] || fail "without a sheet the menu reads: $answer"
  (cd "$work" && timeout 60 wine "$viewer" castle.tnx >/dev/null 2>&1 </dev/null) || fail "the hand-off ended with $?"
  wait_for 60 status_names castle.tnx || fail "the hand-off did not show castle.tnx"
  probe palette-menu 101 102 1300 1301 1302
  [ "$answer" = "on on on on on" ] || fail "with a sheet the menu reads: $answer"

  # Export Sheet: the name suggested, then tileset-export's bytes.
  probe command 101
  probe palette-save "$(windows_path sheet.png)"
  [ "$answer" = castle.png ] || fail "Export Sheet suggests: $answer"
  wait_for 20 test -s "$work/sheet.png" || fail "Export Sheet wrote nothing"
  cmp -s "$work/sheet.png" "$work/castle-indexed.png" || fail "Export Sheet's PNG is not tileset-export's"

  # Export Tile: a click selects tile 12, Shift+click makes the rectangle to tile 24.
  xdotool mousemove $(wine "$probe" tilepoint 2 1 2>/dev/null </dev/null | tr -d '\r') click 1
  xdotool mousemove $(wine "$probe" tilepoint 4 2 2>/dev/null </dev/null | tr -d '\r') keydown shift click 1 keyup shift
  probe command 1300
  probe palette-save "$(windows_path tiles.png)"
  [ "$answer" = castle-tiles-12-24.png ] || fail "Export Tile suggests: $answer"
  wait_for 20 test -s "$work/tiles.png" || fail "Export Tile wrote nothing"
  probe_here palette-region tiles.png castle.png 64 32
  [ "${answer%% *}" = region ] || fail "Export Tile: $answer"

  # Copy of the selected rectangle: the same PNG as Export Tile; then of the whole sheet.
  xdotool key ctrl+c
  probe_here palette-clipboard clip-tiles.png castle.png 64 32
  [ "${answer%% *}" = dib ] || fail "Copy's bitmap of tiles 12 to 24: $answer"
  cmp -s "$work/clip-tiles.png" "$work/tiles.png" || fail "Copy of tiles 12 to 24 is not Export Tile's PNG"
  xdotool mousemove $(wine "$probe" tilepoint -2 1 2>/dev/null </dev/null | tr -d '\r') click 1 # beside the sheet
  xdotool key ctrl+c
  probe_here palette-clipboard clip.png castle.png
  [ "${answer%% *}" = dib ] || fail "Copy's bitmap: $answer"
  cmp -s "$work/clip.png" "$work/castle-indexed.png" || fail "Copy's PNG is not tileset-export's"

  # Export Palette: the exporter's palette file.
  probe command 1301
  probe palette-save "$(windows_path colours.gpl)"
  [ "$answer" = castle.gpl ] || fail "Export Palette suggests: $answer"
  wait_for 20 test -s "$work/colours.gpl" || fail "Export Palette wrote nothing"
  cmp -s "$work/colours.gpl" "$work/castle-ref.gpl" || fail "Export Palette's file is not tileset-export's"

  # The palette panel, its colours and their use; a click highlights a colour's pixels.
  probe command 1303
  probe palette-menu 1303
  [ "$answer" = "on+checked" ] || fail "View > Palette Panel is not checked once shown: $answer"
  used=$(cd "$work" && wine "$probe" palette-used castle-indexed.png 2>/dev/null </dev/null | tr -d '\r')
  xdotool mousemove $(wine "$probe" palette-point "$used" 2>/dev/null </dev/null | tr -d '\r') click 1
  described() {
    probe_here palette-panel castle-indexed.png "$used"
    count=$(echo "$answer" | sed -n 1p)
    case $(echo "$answer" | sed -n 2p) in "Index $used "*"$count") return 0 ;; esac
    return 1
  }
  wait_for 20 described || fail "the palette panel: $answer"
  highlighted() {
    probe_here palette-highlight castle-indexed.png "$used"
    [ "${answer%% *}" = highlighted ]
  }
  wait_for 20 highlighted || fail "the highlight of index $used: $answer"
  # A selected tile's colours are marked in the panel.
  xdotool mousemove $(wine "$probe" tilepoint 3 1 2>/dev/null </dev/null | tr -d '\r') click 1
  marked() {
    probe_here palette-marks castle-indexed.png 13
    [ "${answer%% *}" = marked ]
  }
  wait_for 20 marked || fail "the colours of tile 13 in the palette panel: $answer"
  # Made larger, the panel shows larger swatches, the marks on them.
  probe palette-grow
  wait_for 20 described || fail "the palette panel made larger ($answer)"
  wait_for 20 marked || fail "the colours of tile 13 in the palette panel made larger: $answer"
  # From the keyboard: a click on the highlighted colour ends its highlight and puts the keys
  # there, an arrow moves to the next colour, Space highlights it, Ctrl+C copies its value.
  if [ $((used % 16)) -lt 15 ]; then next=$((used + 1)) arrow=Right; else next=$((used - 1)) arrow=Left; fi
  in_front() {
    probe palette-front
    [ "$answer" = "$1" ]
  }
  xdotool mousemove $(wine "$probe" tilepoint -2 1 2>/dev/null </dev/null | tr -d '\r') click 1 # no selection
  xdotool mousemove $(wine "$probe" palette-point "$used" 2>/dev/null </dev/null | tr -d '\r') click 1
  wait_for 20 in_front panel || fail "a click on the palette panel left $answer in front"
  xdotool key $arrow space ctrl+c
  value=$(cd "$work" && wine "$probe" palette-colour castle-indexed.png "$next" 2>/dev/null </dev/null | tr -d '\r')
  copied_value() {
    probe palette-text
    [ "$answer" = "$value" ]
  }
  wait_for 20 copied_value || fail "Ctrl+C on the palette panel copied ${answer:-nothing}, not $value"
  next_highlighted() {
    probe_here palette-highlight castle-indexed.png "$next"
    [ "${answer%% *}" = highlighted ]
  }
  wait_for 20 next_highlighted || fail "Space on the palette panel: $answer"
  # The whole sheet copied again, for after the close.
  xdotool mousemove $(wine "$probe" tilepoint -2 1 2>/dev/null </dev/null | tr -d '\r') click 1
  wait_for 20 in_front viewer || fail "a click on the pane left $answer in front"
  xdotool key ctrl+c
  # What was copied stays on the clipboard once the viewer has ended.
  close_viewer
  probe_here palette-clipboard clip-after.png castle.png
  [ "${answer%% *}" = dib ] || fail "after the close, Copy's bitmap: $answer"
  cmp -s "$work/clip-after.png" "$work/castle-indexed.png" || fail "after the close, Copy's PNG is gone or changed"
}
palette_section
# The view: reductions below actual size, Fit Whole Set and Fit Width, the level in the readout, dragging
# the sheet (Space + left button, middle button), the grid, tile numbers, the tile cursor and
# rectangles, Go to Tile with its refusals, the last partial row, and the view settings stored
# beside the placement, junk among them keeping its default and healed.
winview_view() {
  (cd "$work" && wine "$sample" partial.tnx --tiles 305 >/dev/null 2>&1 </dev/null) || { fail "no partial sample"; return; }
  wine reg delete "$key" /f >/dev/null 2>&1 </dev/null || true
  start_viewer castle.tnx
  wait_for 60 status_names castle.tnx || { fail "the view's start did not show castle.tnx"; return; }
  reduced_shows() {
    wine "$probe" winview-reduced castle.png "$1" >"$work/answer" 2>/dev/null </dev/null
  }
  reduced() {
    (cd "$work" && wait_for 20 reduced_shows "$1") || fail "$what: $(tr -d '\r' <"$work/answer")"
  }
  view_shows() {
    wine "$probe" winview-view castle.png "$@" >"$work/answer" 2>/dev/null </dev/null
  }
  view() {
    (cd "$work" && wait_for 20 view_shows "$@") || fail "$what: $(tr -d '\r' <"$work/answer")"
  }
  at() {
    wine "$probe" winview-point "$1" "$2" 2>/dev/null </dev/null | tr -d '\r'
  }
  # Fit Whole Set at the designed size: the largest level that shows all 960 rows.
  xdotool key ctrl+shift+w
  what="Fit Whole Set" reduced 4
  case $(tr -d '\r' <"$work/answer") in "equal 240") ;; *) fail "Fit Whole Set does not show the whole sheet: $(cat "$work/answer")" ;; esac
  # Maximised, so that the readout has room beside the status text: it tells the level.
  probe show max
  wait_for 20 state_is 2 || fail "the window did not maximise: $answer"
  xdotool mousemove 5 1020
  wait_for 20 readout_reads 'Zoom 1/4' || fail "the readout at 1/4 reads: $readout"
  # Zoom Out stops at actual size; Zoom Out Below Actual Size goes on to 1/8; Zoom In comes
  # back up.
  probe command 106
  probe command 105
  what="Zoom Out at actual size" shows 1
  probe command 1100
  what="1/2" reduced 2
  probe command 1100
  probe command 1100
  what="1/8" reduced 8
  probe command 104
  what="Zoom In from 1/8" reduced 4
  # Fit Width: the largest whole factor whose sheet fits the pane's width beside its bar.
  xdotool key ctrl+w
  wait_for 20 readout_reads 'Zoom 3×' || fail "Fit Width: the readout reads $readout"
  probe scroll top
  what="Fit Width" view 3 c 0
  # Dragging at zoom 8: the sheet follows the pointer.
  probe command 106
  for step in 2 3 4 5 6 7 8; do probe command 104; done
  probe scroll left
  probe scroll top
  what="zoom 8 before the drag" view 8 0 0
  xdotool mousemove $(at 300 300)
  xdotool keydown space
  xdotool mousedown 1
  xdotool mousemove_relative -- -40 -30
  xdotool mouseup 1
  xdotool keyup space
  what="dragged with Space and the left button" view 8 -40 30
  xdotool mousedown 2
  xdotool mousemove_relative -- -20 -10
  xdotool mouseup 2
  what="dragged with the middle button" view 8 -60 40
  # The grid from zoom 2, tile numbers from zoom 4, each toggled by its key.
  probe command 106
  xdotool key ctrl+shift+g
  xdotool key ctrl+shift+n
  what="grid and numbers at zoom 1 (neither shows)" shows 1
  probe command 104
  probe scroll top
  what="the grid at zoom 2" view 2 c 0 grid
  probe command 104
  probe command 104
  probe scroll left
  probe scroll top
  what="grid and numbers at zoom 4" view 4 0 0 grid numbers
  # The tile cursor: a click selects, Shift+click makes a rectangle of whole tiles, the
  # arrows move it, Escape clears it; the readout names the selection after the pointer left.
  xdotool mousemove $(at 192 192) click 1
  xdotool mousemove $(at 448 320)
  xdotool keydown shift
  xdotool click 1
  xdotool keyup shift
  wait_for 20 readout_reads 'Zoom 4×  ·  Tile 23  ·  3 × 2 tiles  ·  pixel 16, 16  *' ||
    fail "the readout of a rectangle reads: $readout"
  what="the rectangle's frame" view 4 0 0 grid numbers select 23 11
  xdotool mousemove 5 1020
  probe key 39 # VK_RIGHT
  wait_for 20 readout_reads 'Zoom 4×  ·  Tile 24  ·  row 2, column 4  *' || fail "Right moved the tile cursor to: $readout"
  probe key 27 # VK_ESCAPE
  wait_for 20 readout_reads 'Zoom 4×' || fail "Escape left the readout: $readout"
  # Go to Tile, with the refusals of the Linux viewer; the last partial row.
  (cd "$work" && timeout 60 wine "$viewer" partial.tnx >/dev/null 2>&1 </dev/null) || fail "the hand-off of partial.tnx ended with $?"
  status_names partial.tnx || fail "the hand-off did not open partial.tnx"
  probe command 106
  box_says() {
    probe box
    [ "$answer" = "$1" ]
  }
  # go_to TEXT [REFUSAL]: TEXT typed into Go to Tile's box, its prompt in $prompt; the box
  # that refuses it says REFUSAL.
  go_to() {
    probe command 1106
    typed=$1
    typed_in() {
      wine "$probe" winview-goto "$typed" >"$work/answer" 2>/dev/null </dev/null
    }
    wait_for 20 typed_in || fail "no Go to Tile box for $1"
    prompt=$(tr -d '\r' <"$work/answer")
    if [ $# -gt 1 ]; then
      wait_for 30 box_says "$2" || fail "Go to Tile $1: the box says ${answer:-nothing}, not: $2"
      wait_for 20 box_gone || fail "the refusal's box stayed"
    fi
  }
  box_gone() {
    probe box
    [ -z "$answer" ]
  }
  go_to 57
  [ "$prompt" = "Tile number (0 to 299):" ] || fail "Go to Tile asks: $prompt"
  wait_for 20 readout_reads 'Tile 57  ·  row 5, column 7  ·  * 305 tiles in the file, 300 shown' ||
    fail "Go to Tile 57: the readout reads $readout"
  go_to abc '“abc” is no tile number: give a whole number from 0 to 299.'
  go_to ' 303 ' 'Tile 303 is in the last partial row, which is hidden: turn on View > Show Last Partial Row to go to it. The sheet shows tiles 0 to 299.'
  go_to 99999999999 'There is no tile 99999999999 on the sheet: its tiles are 0 to 299.'
  xdotool key ctrl+shift+r
  go_to 303
  [ "$prompt" = "Tile number (0 to 304):" ] || fail "Go to Tile with the partial row asks: $prompt"
  wait_for 20 readout_reads 'Tile 303  ·  row 30, column 3  ·  address 0x*  ·  not shared' ||
    fail "Go to Tile 303 with the partial row: the readout reads $readout"
  # The view settings beside the placement, as the Linux viewer stores its own: stored at the
  # end, the palette panel's too; at the next start they apply, while a junk one keeps its
  # default without a word, and the end heals it.
  probe command 1100
  probe command 1303
  close_viewer
  for pair in Zoom=1 Reduce=2 Grid=1 TileNumbers=1 PartialRow=1 Palette=1; do
    [ "$(registry_value "${pair%=*}")" = "${pair#*=}" ] || fail "stored ${pair%=*}: $(registry_value "${pair%=*}"), not ${pair#*=}"
  done
  wine reg add "$key" /v PartialRow /t REG_SZ /d junk /f >/dev/null 2>&1 </dev/null
  start_viewer castle.tnx
  wait_for 60 status_names castle.tnx || fail "the start with stored view settings did not show castle.tnx"
  probe palette-menu 1303
  [ "$answer" = "on+checked" ] || fail "the palette panel stored as shown is not shown at the start: $answer"
  probe command 1303 # out of the pane's way
  probe winfiles-boxes
  [ "$answer" = 0 ] || fail "a junk PartialRow value raised $answer boxes"
  wait_for 20 state_is 2 || fail "the window did not start maximised: $answer"
  what="the stored level" reduced 2
  probe command 106
  probe command 104
  probe scroll top
  what="the stored grid" view 2 c 0 grid
  # Back to actual size, which stores no reduction; the junk row value is gone.
  probe command 106
  close_viewer
  [ "$(registry_value Reduce)" = missing ] && [ "$(registry_value PartialRow)" = missing ] &&
    [ "$(registry_value Palette)" = 0 ] ||
    fail "the designed view left Reduce $(registry_value Reduce), PartialRow $(registry_value PartialRow), Palette $(registry_value Palette)"
}
winview_view

# winpkg: every size from the window's DPI. Without a stored placement the window has the
# designed client area, exactly at 96 pixels per inch and in proportion at a larger
# LogPixels, where the status bar grows with the system's status font.
winpkg_sizes() {
  dpi_key='HKCU\Control Panel\Desktop'
  for dpi in 96 144; do
    wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1 </dev/null
    wine reg delete "$key" /f >/dev/null 2>&1 </dev/null || true
    start_viewer castle.tnx
    wait_for 60 status_names castle.tnx || fail "at $dpi pixels per inch the viewer did not show castle.tnx"
    probe winpkg-sizes
    echo "at $dpi pixels per inch: $answer"
    set -- $answer
    designed=$(( (495 * dpi + 48) / 96 ))
    [ "$2 $3" = "$designed $designed" ] || fail "at $dpi pixels per inch the client area is $2 by $3, not $designed"
    if [ $dpi = 96 ]; then bar96=$5; elif [ "$5" -le "${bar96:-0}" ]; then
      fail "at $dpi pixels per inch the status bar is $5 pixels high, as at 96 ($bar96)"
    fi
    probe parts
    [ "${answer%%
*}" = fits ] || fail "at $dpi pixels per inch the status text has not its room: $answer"
    if [ $dpi = 96 ]; then
      # Moved to a screen of 144 pixels per inch and back (WM_DPICHANGED as the system sends
      # it, delivered in the viewer's thread): the size the system suggests, the status bar
      # of that DPI with its text in its room, and the first sizes again on the way back.
      probe winpkg-sizes
      sizes96=$answer
      probe dpi-change 96 144
      probe winpkg-sizes
      echo "moved to 144 pixels per inch: $answer"
      set -- $answer
      [ "$2" -gt $((495 * 3 / 2 - 20)) ] && [ "$5" -gt "$bar96" ] ||
        fail "moved to 144 pixels per inch: client $2 by $3, status bar $5 (at 96: $bar96)"
      probe parts
      [ "${answer%%
*}" = fits ] || fail "moved to 144 pixels per inch the status text has not its room: $answer"
      probe dpi-change 144 96
      probe winpkg-sizes
      [ "$answer" = "$sizes96" ] || fail "moved back to 96 pixels per inch: $answer, not $sizes96"
    fi
    close_viewer
  done
  wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1 </dev/null || true
}
winpkg_sizes

# wincolumns: View > Columns > As Many as Fit the Pane lays the tiles out afresh as the pane
# changes (the pane's pixels against the exporter's tiles in those columns, the layout's own
# partial row included); Fit Whole Set then takes the level whose columns show every tile;
# the pointer, the readout, a Shift+click rectangle and its Copy, and the arrows follow the
# columns; the choice is stored as Columns=0 beside the view settings, and Ten removes it.
wincolumns_view() {
  wine reg delete "$key" /f >/dev/null 2>&1 </dev/null || true
  start_viewer castle.tnx
  wait_for 60 status_names castle.tnx || { fail "the columns' start did not show castle.tnx"; return; }
  columns_show() {
    wine "$probe" wincolumns-sheet castle.png "$@" >"$work/answer" 2>/dev/null </dev/null
  }
  # laid LEVEL [WHERE] [grid] [numbers]: the pane shows the tiles in as many columns as fit
  # (see the probe); "equal R of H rows, N columns" in $answer.
  laid() {
    (cd "$work" && wait_for 20 columns_show "$@") || fail "$what: $(tr -d '\r' <"$work/answer")"
    answer=$(tr -d '\r' <"$work/answer")
  }
  probe palette-menu 1108 1109
  [ "$answer" = "on+checked on" ] || fail "View > Columns before a choice: $answer"
  probe command 1109
  probe scroll top
  what="the columns at the designed size" laid 1
  set -- $answer
  [ "${6:-10}" != 10 ] || fail "the columns at the designed size: $answer"
  echo "the columns at the designed size: $answer"
  probe palette-menu 1108 1109
  [ "$answer" = "on on+checked" ] || fail "View > Columns after As Many as Fit: $answer"
  # The palette panel's highlight dims the other colours' pixels in the columns too.
  (cd "$work" && wine "$exporter" castle.tnx castle-indexed.png >/dev/null 2>&1 </dev/null) || fail "no palette PNG"
  used=$(cd "$work" && wine "$probe" palette-used castle-indexed.png 2>/dev/null </dev/null | tr -d '\r')
  probe command 1303
  xdotool mousemove $(wine "$probe" palette-point "$used" 2>/dev/null </dev/null | tr -d '\r') click 1
  what="the highlight of index $used in the columns" laid 1 highlight castle-indexed.png "$used"
  xdotool click 1 # the highlight ends
  probe command 1303
  # Fit Whole Set: every tile without a scroll bar, at 1/2 here (ten columns need 1/4).
  xdotool key ctrl+shift+w
  what="Fit Whole Set with the columns" laid /2
  set -- $answer
  [ "$2" = "$4" ] || fail "Fit Whole Set does not show every tile: $answer"
  probe wincolumns-bars
  [ "$answer" = none ] || fail "Fit Whole Set leaves scroll bars: $answer"
  # Maximised, the columns follow the pane's new width.
  probe command 106
  probe show max
  wait_for 20 state_is 2 || fail "the window did not maximise: $answer"
  probe scroll top
  what="the columns maximised" laid 1
  set -- $answer
  columns=$6
  echo "the columns maximised: $answer"
  [ "$columns" -gt 10 ] 2>/dev/null || { fail "the columns maximised: $answer"; return; }
  # The tile under the pointer, its pixel and its place in the columns.
  cell() {
    wine "$probe" wincolumns-point 300 "$1" "$2" 2>/dev/null </dev/null | tr -d '\r'
  }
  tile=$((2 * columns + 3))
  xdotool mousemove $(cell 3 2)
  wait_for 20 readout_reads "Tile $tile  ·  pixel 16, 16  ·  *  ·  row 2, column 3  ·  *" ||
    fail "the readout under the cell of column 3, row 2 reads: $readout"
  # A click and a Shift+click: a rectangle of 3 × 2 tiles in the columns, copied as shown.
  xdotool click 1
  corner=$((3 * columns + 5))
  xdotool mousemove $(cell 5 3)
  xdotool keydown shift
  xdotool click 1
  xdotool keyup shift
  wait_for 20 readout_reads "Tile $corner  ·  3 × 2 tiles  ·  *" || fail "the rectangle in the columns reads: $readout"
  probe command 1302
  (cd "$work" && probe wincolumns-rect castle.png "$columns" "$corner" "$tile" rect.png) || fail "no rectangle PNG"
  (cd "$work" && probe palette-clipboard clip.png rect.png)
  answer=$(tr -d '\r' <"$work/answer")
  [ "$answer" = "dib equal 96x64" ] || fail "Copy of the rectangle in the columns: $answer"
  # Export Tile: the same tiles, named by the rectangle's corners in the columns.
  probe command 1300
  probe palette-save "$(printf 'Z:%s' "$work/column-tiles.png" | tr / '\\')"
  [ "$answer" = "castle-tiles-$tile-$corner.png" ] || fail "Export Tile in the columns suggests: $answer"
  wait_for 20 test -s "$work/column-tiles.png" || fail "Export Tile in the columns wrote nothing"
  (cd "$work" && probe palette-region column-tiles.png rect.png 0 0)
  answer=$(tr -d '\r' <"$work/answer")
  [ "${answer%% *}" = region ] || fail "Export Tile in the columns: $answer"
  # The arrows move the tile cursor a row of the columns down.
  xdotool mousemove 5 1020
  probe key 27 # VK_ESCAPE
  xdotool mousemove $(cell 3 2) click 1
  xdotool mousemove 5 1020
  probe key 40 # VK_DOWN
  wait_for 20 readout_reads "Tile $((tile + columns))  ·  row 3, column 3  ·  *" || fail "Down in the columns: $readout"
  # Go to Tile scrolls down to the tile's row in the columns (9 of them at 4×).
  probe key 27
  for step in 2 3 4; do probe command 104; done
  probe scroll top
  what="the columns at 4×" laid 4
  set -- $answer
  columns=$6
  probe command 1106
  typed_270() {
    wine "$probe" winview-goto 270 >"$work/answer" 2>/dev/null </dev/null
  }
  wait_for 20 typed_270 || fail "no Go to Tile box in the columns"
  wait_for 20 readout_reads "Zoom 4×  ·  Tile 270  ·  row $((270 / columns)), column $((270 % columns))  ·  *" ||
    fail "Go to Tile 270 in $columns columns: the readout reads $readout"
  probe key 27 # the frame off, the view where Go to Tile took it
  what="Go to Tile 270 in the columns" laid 4 below:270
  # The grid and the tile numbers in the columns, down to the layout's own partial row.
  xdotool key ctrl+shift+g
  xdotool key ctrl+shift+n
  probe scroll top
  what="grid and numbers in the columns" laid 4 grid numbers
  probe key 35 # VK_END
  what="grid and numbers in the columns' last rows" laid 4 end grid numbers
  xdotool key ctrl+shift+g
  xdotool key ctrl+shift+n
  probe command 106
  # Stored beside the view settings, and laid out so at the next start.
  close_viewer
  [ "$(registry_value Columns)" = 0 ] || fail "the columns stored: $(registry_value Columns)"
  start_viewer castle.tnx
  wait_for 60 status_names castle.tnx || { fail "the start with the columns stored did not show castle.tnx"; return; }
  probe scroll top
  what="the stored columns" laid 1
  # Ten: the designed sheet again, and nothing stored for it.
  probe command 1108
  probe scroll top
  what="Ten columns again" shows 1
  close_viewer
  [ "$(registry_value Columns)" = missing ] || fail "Ten left Columns $(registry_value Columns) stored"
}
wincolumns_view

if [ "$failures" -ne 0 ]; then
  echo "$failures failures in the Windows viewer session" >&2
  exit 1
fi
echo "The Windows viewer: one window, the hand-off, the placement in the registry, zoom, scrolling, the status line"
