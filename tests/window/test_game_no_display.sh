#!/usr/bin/env bash
# With no display at all the game cannot open its window: it says so in one
# line on stderr and ends with a failure status, without a crash, a box or a
# score file, and without running on unseen.
source "$(dirname "$0")/lib.sh"

echo "== no display: one clear line, a failure status, no crash"
# Unset, SDL picks a driver by itself; x11 is what the window tests ask for.
for driver in x11 ""; do
  echo "-- SDL_VIDEODRIVER='$driver'"
  dir="$(game_dir "no-display$driver" none)"
  unset_driver=()
  [ -z "$driver" ] && unset_driver=(-u SDL_VIDEODRIVER)
  status=0
  (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY "${unset_driver[@]}" \
    ${driver:+SDL_VIDEODRIVER=$driver} timeout 20 "$ZORVA_BINARY") \
    >"$work/no-display.out" 2>"$work/no-display$driver.err" || status=$?
  # A start-up that settles for a driver with no screen runs on unseen.
  [ "$status" -ne 124 ] || fail "still running 20 s later without a display"
  [ "$status" -lt 128 ] || fail "ended by a signal: status $status"
  [ "$status" -ne 0 ] || fail "status 0 without a display"
  lines="$(wc -l <"$work/no-display$driver.err")"
  [ "$lines" -eq 1 ] || fail "$lines lines on stderr, not one"
  grep -q '^zorva-racing: .\{10,\}' "$work/no-display$driver.err" || fail "no clear line on stderr"
  [ -e "$dir/score.dat" ] && fail "score.dat written without a display"
  echo "status $status: $(cat "$work/no-display$driver.err")"
done

echo "no-display test passed"
