#!/usr/bin/env bash
# One copy at a time: a second copy ends at once while one runs, without a
# window, a box or a score file; a copy killed outright leaves no lock
# behind, so the next one starts.
source "$(dirname "$0")/lib.sh"

start_xvfb
echo "== the first copy"
start_game "$(game_dir first)" first
first="$game_pid"
window="$(wait_window "ZORVA RACING")"
focus "$window"
wait_picture "$window" "$work/first.png" 5 text 688 550 0 "PUSH [S] KEY"

echo "== a second copy ends at once, without a window, a box or a score file"
dir="$(game_dir second none)"
started_at="$(now_ms)"
start_game "$dir" second
wait_exit "$game_pid" 1
echo "second copy: status $exit_status after $(($(now_ms) - started_at)) ms"
[ "$exit_status" -lt 128 ] || fail "the second copy was ended by a signal: status $exit_status"
[ "$(windows_titled "ZORVA RACING" | wc -l)" -eq 1 ] || fail "a second window"
[ -z "$(windows_titled MESSAGE)" ] || fail "the second copy showed a box"
[ -e "$dir/score.dat" ] && fail "the second copy wrote score.dat"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
wait_picture "$window" "$work/first.png" 2 text 688 550 0 "PUSH [S] KEY"

echo "== the first copy killed outright: a new copy starts"
kill -KILL "$first"
wait_exit "$first" 2
[ "$exit_status" -eq 137 ] || fail "the first copy ended with status $exit_status, not by SIGKILL"
for _ in $(seq 40); do
  [ -z "$(windows_titled "ZORVA RACING")" ] && break
  sleep 0.05
done
[ -z "$(windows_titled "ZORVA RACING")" ] || fail "the killed copy's window stayed"
start_game "$(game_dir third)" third
third="$game_pid"
window="$(wait_window "ZORVA RACING" 5)"
focus "$window"
wait_picture "$window" "$work/third.png" 5 text 688 550 0 "PUSH [S] KEY"
xdotool keydown Escape
wait_exit "$third" 1
xdotool keyup Escape
[ "$exit_status" -eq 0 ] || fail "the new copy ended with status $exit_status after Escape"
echo "instances window test passed"
