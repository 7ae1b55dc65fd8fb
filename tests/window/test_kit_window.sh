#!/usr/bin/env bash
# The kit in a real window under its own Xvfb: no display means no start-up,
# the window's title, size and place, the icon, the pointer, a drawn image
# read back from a screenshot, a held key, one copy at a time, and Escape.
probe="${ZORVA_KIT_PROBE:?ZORVA_KIT_PROBE names the kit_window_probe program}"
# Xvfb, clean-up by process id, fail and waits on events.
source "$(dirname "$0")/lib.sh"
# The probes run in the test's own folder, which holds their one-copy lock.
cd "$work"

has_line() { grep -qx "$2" "$1" 2>/dev/null; }

# Waits for a line in a file.
wait_line() {
  until_true 30 has_line "$1" "$2" || fail "no line '$2' in $1"
}

unset DISPLAY

echo "== no display: start-up fails with one clear line"
set +e
"$probe" "$work/probe.png" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "exit $rc without a display"
grep -qx "startup -1" "$work/nodisplay.out" || fail "no 'startup -1' without a display"
grep -q "^zorva-racing: cannot open a window: " "$work/nodisplay.err" || fail "no clear error line"

echo "== Xvfb"
start_xvfb

echo "== first copy"
"$probe" "$work/probe.png" >"$work/first.out" 2>"$work/first.err" &
first=$!
started+=("$first")
wait_line "$work/first.out" "startup 0"
wid="$(timeout 30 xdotool search --sync --name '^ZORVA RACING$' | head -n1)"
[ -n "$wid" ] || fail "no window titled ZORVA RACING"

geometry="$(xdotool getwindowgeometry "$wid")"
echo "$geometry"
grep -q "Position: 180,192" <<<"$geometry" || fail "window not centred: $geometry"
grep -q "Geometry: 920x640" <<<"$geometry" || fail "client area not 920x640: $geometry"

mouse="$(xdotool getmouselocation)"
grep -q "^x:180 y:192 " <<<"$mouse" || fail "pointer not at the window's top-left: $mouse"

if [ -f "${ZORVA_SOURCE_DIR:-/nonexistent}/assets/icon.png" ]; then
  icon="$(xprop -id "$wid" -notype _NET_WM_ICON | head -c 200)"
  grep -q "_NET_WM_ICON = " <<<"$icon" || fail "no window icon: $icon"
fi

echo "== focus: the kit holds the game while the window is inactive"
xdotool windowfocus --sync "$wid"
wait_line "$work/first.out" "Z 0"
passes() { grep -c "^pass " "$work/first.out" || true; }
# The probe says "pass N" about three times a second while it runs: held,
# it says nothing for a second and a half on end.
held_still() {
  local before
  before="$(passes)"
  sleep 1.5
  [ "$(passes)" = "$before" ]
}
passes_beyond() { [ "$(passes)" -gt "$1" ]; }
root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
xdotool windowfocus --sync "$root"
until_true 30 held_still || fail "passes ran on while the window was inactive"
held="$(passes)"
xdotool windowfocus --sync "$wid"
until_true 30 passes_beyond "$held" || fail "no passes after the window was active again"

echo "== the drawn image on the screen"
pixel() {
  convert "$work/screen.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -n1 | tr a-f A-F
}
x0=$((180 + 100)) y0=$((192 + 50))  # window position + draw position
checks=(
  "$x0 $y0 #FF00FF" "$((x0 + 19)) $((y0 + 29)) #FF00FF"
  "$((x0 + 20)) $y0 #00A080" "$((x0 + 39)) $((y0 + 29)) #00A080"
  "$((x0 - 1)) $y0 #000000" "$x0 $((y0 - 1)) #000000"
  "$((x0 + 40)) $((y0 + 29)) #000000" "$x0 $((y0 + 30)) #000000"
)
# Screenshots until every pixel is as drawn; the last miss is kept in `wrong`.
drawn_as_probed() {
  local check x y want got
  import -window root "$work/screen.png"
  for check in "${checks[@]}"; do
    read -r x y want <<<"$check"
    got="$(pixel "$x" "$y")"
    [ "$got" = "$want" ] || { wrong="pixel $x,$y is $got, expected $want"; return 1; }
  done
}
wrong=""
until_true 30 drawn_as_probed || fail "$wrong"

echo "== a held key"
xdotool keydown z
wait_line "$work/first.out" "Z 1"
xdotool keyup z
z_released() { [ "$(grep "^Z " "$work/first.out" | tail -n1)" = "Z 0" ]; }
until_true 30 z_released || fail "Z still held after keyup"

echo "== a second copy fails while the first runs"
set +e
"$probe" "$work/probe2.png" >"$work/second.out" 2>"$work/second.err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "second copy exit $rc"
grep -qx "startup -1" "$work/second.out" || fail "second copy started"
kill -0 "$first" 2>/dev/null || fail "the first copy died"

echo "== Escape ends the first copy"
xdotool keydown Escape
wait_exit "$first" 20
xdotool keyup Escape || true
[ "$exit_status" -eq 0 ] || fail "the probe ended with status $exit_status"
grep -qx "closed" "$work/first.out" || fail "the probe did not shut the kit down"
echo "window test passed"
