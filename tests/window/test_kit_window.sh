#!/usr/bin/env bash
# The kit in a real window under its own Xvfb: no display means no start-up,
# the window's title, size and place, the icon, the pointer, a drawn image
# read back from a screenshot, a held key, one copy at a time, and Escape.
probe="${ZORVA_KIT_PROBE:?ZORVA_KIT_PROBE names the kit_window_probe program}"
# Xvfb, clean-up by process id, fail and the one-copy lock of this test alone.
source "$(dirname "$0")/lib.sh"

# Waits up to 10 s for a line in a file.
wait_line() {
  local file="$1" line="$2"
  for _ in $(seq 100); do
    grep -qx "$line" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line '$line' in $file"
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
wid="$(timeout 10 xdotool search --sync --name '^ZORVA RACING$' | head -n1)"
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
root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
xdotool windowfocus --sync "$root"
sleep 0.6
held="$(passes)"
sleep 0.8
[ "$(passes)" = "$held" ] || fail "passes ran while the window was inactive"
xdotool windowfocus --sync "$wid"
sleep 0.8
[ "$(passes)" -gt "$held" ] || fail "no passes after the window was active again"

echo "== the drawn image on the screen"
sleep 0.2
import -window root "$work/screen.png"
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
for check in "${checks[@]}"; do
  read -r x y want <<<"$check"
  got="$(pixel "$x" "$y")"
  [ "$got" = "$want" ] || fail "pixel $x,$y is $got, expected $want"
done

echo "== a held key"
xdotool keydown z
wait_line "$work/first.out" "Z 1"
xdotool keyup z
last_z() { grep "^Z " "$work/first.out" | tail -n1; }
for _ in $(seq 100); do
  [ "$(last_z)" = "Z 0" ] && break
  sleep 0.1
done
[ "$(last_z)" = "Z 0" ] || fail "Z still held after keyup"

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
wait_exit "$first" 10
xdotool keyup Escape || true
[ "$exit_status" -eq 0 ] || fail "the probe ended with status $exit_status"
grep -qx "closed" "$work/first.out" || fail "the probe did not shut the kit down"
echo "window test passed"
