#!/usr/bin/env bash
# Pictures of the manager as a new user meets it, taken of the real program under
# Xvfb with a fresh configuration and no network:
#   docs/manager-first-start.png     the first start (only the main window)
#   docs/manager-dropped-folder.png  the list after a handed-over folder was checked
#   docs/manager-progress.png        the progress display during Copy to Zips
#   scripts/first-hour-pictures.sh [build folder]
# Needs Xvfb, xdotool, ImageMagick's import and rhash.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
docs=$here/../docs
work=$(mktemp -d)
xvfb=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A program folder of its own: the configuration is made beside the program.
mkdir -p "$work/bin" "$work/home"
cp "$build/src/app/checkwell" "$work/bin/"
cp "$build/src/app/Checkwell Help.htm" "$work/bin/"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export CHECKWELL_SITE_URL=""  # no service: nothing may go on line
export QT_QPA_PLATFORM=xcb
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1100x720x24 -nolisten tcp -noreset &
xvfb=$!
export DISPLAY=$display
sleep 1

# Sets of files with their SFV lists, written by a peer tool.
set_of() {  # folder name files size
  mkdir -p "$1"
  for i in $(seq 1 "$3"); do
    yes "$2 part $i of a release that compresses well enough to take its time" |
      head -c "$4" >"$1/$2.part$i.rar" || true
  done
  (cd "$1" && rhash --sfv -- *.rar >"$2.sfv")
}
set_of "$work/Downloads/Album One" album.one 3 200000
set_of "$work/Downloads/Album Two" album.two 2 150000
set_of "$work/Downloads/Documentary" documentary 4 400000
set_of "$work/Big/Movie" movie 6 300000000
mkdir -p "$work/Zips"

window_of() {  # pid: the id of its visible main window, once it is shown
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --pid "$1" --name '^Checkwell$' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# The root window, cut to the manager's place on it.
shot() {
  sleep "$2"
  import -window root -crop 1064x564+18+28 +repage "$docs/$1"
  echo "took docs/$1"
}
start() {  # arguments of the program; sets pid and window
  "$work/bin/checkwell" "$@" &
  pid=$!
  window=$(window_of $pid)
  xdotool windowmove "$window" 20 30 windowsize "$window" 1060 560
}
stop() { kill "$pid"; wait "$pid" || true; }

# 1. The first start: no configuration, no network; only the main window shows.
start
shot manager-first-start.png 2
shown=$(xdotool search --onlyvisible --name '.' | wc -l)
[ "$shown" -eq 1 ] || echo "more than the main window is shown: $shown windows"
stop

# 2. A folder handed over (as a drop or a file manager's action does): searched and checked.
start "$work/Downloads"
shot manager-dropped-folder.png 4
stop

# 3. Copy to Zips of a large set (the default Copy action) into Zips/, the folder
# the chooser shows: its preset name stays, and Enter confirms the folder shown.
echo "<config defaultCopyAction=\"1\" currentDir=\"$work/Zips/\"/>" >"$work/bin/checkwell.xml"
start "$work/Big"
sleep 6                                   # the check of the set
xdotool mousemove --window "$window" 294 45 click 1  # "Copy"
sleep 2
xdotool key Return
shot manager-progress.png 5
stop
