#!/usr/bin/env bash
# The game in a real window, from the title to a race: the title screen's
# texts, numbers and start grid; S starts the countdown and six seconds later
# the race; Z raises the speed on the panel and scrolls the road; Escape ends
# the program, and so does closing the window. Two games run side by side,
# each on its own Xvfb, so that both endings cost one countdown.
source "$(dirname "$0")/lib.sh"

start_xvfb a
display_a="$DISPLAY"
start_game "$(game_dir a)" a
game_a="$game_pid"
window_a="$(wait_window "ZORVA RACING")"
focus "$window_a"

start_xvfb b
display_b="$DISPLAY"
start_game "$(game_dir b)" b
game_b="$game_pid"
window_b="$(wait_window "ZORVA RACING")"
focus "$window_b"
export DISPLAY="$display_a"

echo "== title screen"
title="$work/title.png"
wait_picture "$window_a" "$title" 30 text 688 550 0 "PUSH [S] KEY"
pixels text "$title" 688 50 1 "ZORVA RACING" 672 150 0 SPEED 672 200 0 MILEAGE \
  672 250 0 "TOP LAP" 672 300 0 LAP || fail "title line and labels"
pixels grid "$title" || fail "start grid"
panel="$(pixels panel "$title")" || fail "side panel: $panel"
[ "$panel" = "0 0 300 0" ] || fail "speed, mileage, best and race time read $panel"
[ "$(pixels road "$title")" = 0 ] || fail "the road is scrolled on the title"
DISPLAY="$display_b" wait_picture "$window_b" "$work/title-b.png" 30 text 688 550 0 "PUSH [S] KEY"

echo "== S starts the countdown; Z held changes nothing until the race"
# S is held until each game shows its countdown: a busy machine may run no
# pass at all while a short press is down.
DISPLAY="$display_b" xdotool keydown s
xdotool keydown s
pressed="$(now_ms)"
# Up takes the player's car ahead of the pack, clear of the rivals' first
# contacts, while Z winds the engine up.
xdotool keydown z Up
countdown="$work/countdown.png"
wait_picture "$window_a" "$countdown" 30 black 688 550 880 582
xdotool keyup s
DISPLAY="$display_b" wait_picture "$window_b" "$work/countdown-b.png" 30 black 688 550 880 582
DISPLAY="$display_b" xdotool keyup s
pixels grid "$countdown" || fail "start grid during the countdown"

read_race() {
  shot "$window_a" "$1"
  seen=$(($(now_ms) - pressed))
  panel="$(pixels panel "$1")" || fail "side panel in $1: $panel"
  read -r speed mileage best lap <<<"$panel"
}

echo "== the race begins about 6 s after S"
while read_race "$work/race.png" && [ "$speed" -eq 0 ]; do
  [ "$seen" -lt 30000 ] || fail "no speed 30 s after S with Z held"
done
echo "first speed $speed at $seen ms"
[ "$seen" -ge 6000 ] || fail "the race began within $seen ms of S"

echo "== Z held: the speed rises and the road scrolls"
# A rival may crash into the player's car between two readings and stop it,
# so the rise is looked for over successive readings: with Z held, the speed
# rises between any two that no crash came between. The road scrolls by the
# whole part of the speed: from 1.0 (010) on.
road="$(pixels road "$work/race.png")" || fail "road: $road"
while :; do
  speed1="$speed" mileage1="$mileage" road1="$road"
  read_race "$work/race2.png"
  road="$(pixels road "$work/race2.png")" || fail "road in race2: $road"
  echo "speed $speed1 -> $speed, mileage $mileage1 -> $mileage, road $road1 -> $road"
  [ "$speed1" -ge 10 ] && [ "$speed" -gt "$speed1" ] && [ "$mileage" -gt "$mileage1" ] &&
    [ "$road" != "$road1" ] && break
  [ "$seen" -lt 40000 ] || fail "no two readings in 40 s with the speed rising, the mileage growing and the road moving"
done
xdotool keyup z Up
pixels black "$work/race2.png" 688 550 880 582 || fail "PUSH [S] KEY during the race"

echo "== closing the window during a race ends the program cleanly"
export DISPLAY="$display_b"
shot "$window_b" "$work/b.png"
panel="$(pixels panel "$work/b.png")" || fail "side panel of the second game: $panel"
read -r speed mileage best lap <<<"$panel"
[ "$lap" -ge 1 ] || fail "the second game is not racing (race time $lap)"
if [ -n "${ZORVA_WM_CLOSE:-}" ]; then
  closed="$(now_ms)"
  "$ZORVA_WM_CLOSE" "$window_b" || fail "could not ask the window to close"
  wait_exit "$game_b" 20
  echo "closed after $(($(now_ms) - closed)) ms, status $exit_status"
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status after closing the window"
  [ -z "$(windows_titled "ZORVA RACING")" ] || fail "a window is left"
elif [ "${CI:-}" = true ]; then
  fail "no wm_close helper was built: the Debian package libx11-dev is not installed"
else
  echo "skipped: no wm_close helper was built (no Xlib: libx11-dev)"
fi

echo "== Escape during a race ends the program; nothing is stored"
export DISPLAY="$display_a"
escaped="$(now_ms)"
xdotool keydown Escape
wait_exit "$game_a" 20
xdotool keyup Escape
echo "ended after $(($(now_ms) - escaped)) ms, status $exit_status"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape"
for game in a b; do
  [ "$(score_bytes "$work/$game/score.dat")" = "2c 01 00 00" ] || fail "score.dat of $game changed"
done
echo "race window test passed"
