#!/usr/bin/env bash
# The game's files in a real window: the first start without score.dat shows
# its box and then writes the file holding 300; a missing picture or sound
# shows "LOAD FILE ERROR" and the program ends after OK; a score.dat that can
# be neither read nor written shows all three boxes in turn. SIGTERM or SIGINT
# on a box closes it and ends the game as closing the window does. Every box
# is held against one of known text that the kit shows the same way.
source "$(dirname "$0")/lib.sh"

box_tool="${ZORVA_MESSAGE_BOX:?ZORVA_MESSAGE_BOX names the kit_message_box program}"
start_xvfb

# Screenshots a window into FILE, a PPM whose bytes are its pixels alone;
# true once two shots in a row agree and show drawn text.
box_settled() {
  local id="$1" file="$2" next="${2%.ppm}.next.ppm"
  shot "$id" "$next"
  if [ -f "$file" ] && cmp -s "$file" "$next" && pixels drawn "$next" >/dev/null; then
    return 0
  fi
  mv "$next" "$file"
  return 1
}

# Waits for a message box and its settled picture in FILE; prints the box's
# window id.
wait_box() {
  local file="$1" id
  rm -f "$file"
  id="$(wait_window MESSAGE)"
  until_true 30 box_settled "$id" "$file" || fail "the box $id was never drawn"
  echo "$id"
}

box_gone() { [[ " $(windows_titled MESSAGE | xargs) " != *" $1 "* ]]; }

# OK on the box that a process shows: Return, as the box holds the keyboard
# once focused; the process that SDL forks for the box then ends. (Window ids
# come back at once, so the id alone cannot tell that the box has gone: it
# serves only where no such process is seen.)
dismiss_box() {
  local id="$1" owner="$2" shown pid
  shown="$(children_of "$owner")"
  focus "$id"
  xdotool key Return
  if [ -z "$shown" ]; then
    until_true 30 box_gone "$id" || fail "the box $id stayed after Return"
  fi
  for pid in $shown; do
    until_true 30 gone "$pid" || fail "the box $id stayed after Return"
  done
}

# The reference box of each text the game may show, as the kit draws it.
texts=("Load File Error : score.dat" "Save File Error : score.dat" "LOAD FILE ERROR")
for i in "${!texts[@]}"; do
  "$box_tool" "${texts[i]}" MESSAGE 2>"$work/reference$i.err" &
  helper=$!
  started+=("$helper")
  box="$(wait_box "$work/reference$i.ppm")"
  dismiss_box "$box" "$helper"
  wait_exit "$helper" 20
done
cmp -s "$work/reference0.ppm" "$work/reference1.ppm" && fail "two texts, one box picture"

# Waits for the game's next box and tells which of the texts it holds.
box_text() {
  local id i
  id="$(wait_box "$work/box.ppm")"
  for i in "${!texts[@]}"; do
    cmp -s "$work/box.ppm" "$work/reference$i.ppm" && { echo "$id $i"; return 0; }
  done
  fail "a box of none of the game's texts"
}

echo "== first start: no score.dat"
dir="$(game_dir first none)"
start_game "$dir" first
game="$game_pid"
found="$(box_text)"
read -r box text <<<"$found"
[ "$text" = 0 ] || fail "the first box says '${texts[text]}'"
[ -e "$dir/score.dat" ] && fail "score.dat written before the box was closed"
dismiss_box "$box" "$game"
window="$(wait_window "ZORVA RACING")"
focus "$window"
wait_picture "$window" "$work/title.png" 30 text 688 550 0 "PUSH [S] KEY"
[ "$(score_bytes "$dir/score.dat")" = "2c 01 00 00" ] || fail "score.dat holds $(score_bytes "$dir/score.dat")"
[ "$(pixels number "$work/title.png" 832 250 4)" = 300 ] || fail "TOP LAP is not 0300"
[ -z "$(windows_titled MESSAGE)" ] || fail "a second box"

echo "== Escape on the title ends the program"
xdotool keydown Escape
wait_exit "$game" 20
xdotool keyup Escape
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape"

echo "== a missing picture or sound: LOAD FILE ERROR, then the end"
for missing in ptn_parts.png ptn_road_ice.png se07contact.mp3; do
  echo "-- without $missing"
  dir="$(game_dir "no-$missing")"
  rm "$dir/$missing"
  start_game "$dir" "no-$missing"
  game="$game_pid"
  found="$(box_text)"
  read -r box text <<<"$found"
  [ "$text" = 2 ] || fail "without $missing the box says '${texts[text]}'"
  window="$(wait_window "ZORVA RACING")"
  shot "$window" "$work/behind.png"
  pixels black "$work/behind.png" 600 0 920 640 || fail "something drawn behind the box"
  dismiss_box "$box" "$game"
  wait_exit "$game" 20
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status without $missing"
  [ -z "$(windows_titled "ZORVA RACING")" ] || fail "the window stayed without $missing"
  [ "$(score_bytes "$dir/score.dat")" = "2c 01 00 00" ] || fail "score.dat touched without $missing"
done

# A termination signal while a box is up: the box's process and window go
# and the game ends within SECONDS with status 0, as after a closed window.
signal_on_box() {
  local game="$1" signal="$2" seconds="$3" shown pid started_at ignored
  shown="$(children_of "$game")"
  [ -n "$shown" ] || fail "no process of the game shows its box"
  ignored="$(awk '/^SigIgn:/ { print $2 }' "/proc/$game/status")"
  (((0x$ignored >> ($(kill -l "$signal") - 1)) & 1)) && fail "the game was started ignoring SIG$signal"
  started_at="$(now_ms)"
  kill "-$signal" "$game"
  wait_exit "$game" "$seconds"
  echo "SIG$signal: status $exit_status after $(($(now_ms) - started_at)) ms"
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status after SIG$signal on the box"
  for pid in $shown; do
    kill -0 "$pid" 2>/dev/null && fail "the box's process $pid outlived the game"
  done
  [ -z "$(windows_titled MESSAGE)" ] || fail "the box stayed after SIG$signal"
}

echo "== a termination signal on the first start's box: score.dat is written, then the end"
for signal in TERM INT; do
  dir="$(game_dir "first-$signal" none)"
  start_game "$dir" "first-$signal"
  found="$(box_text)"
  read -r box text <<<"$found"
  [ "$text" = 0 ] || fail "the first box says '${texts[text]}'"
  signal_on_box "$game_pid" "$signal" 20
  [ "$(score_bytes "$dir/score.dat")" = "2c 01 00 00" ] || fail "score.dat holds $(score_bytes "$dir/score.dat") after SIG$signal"
done

echo "== SIGTERM on LOAD FILE ERROR ends the game at once"
dir="$(game_dir term-load)"
rm "$dir/ptn_parts.png"
start_game "$dir" term-load
found="$(box_text)"
read -r box text <<<"$found"
[ "$text" = 2 ] || fail "without ptn_parts.png the box says '${texts[text]}'"
signal_on_box "$game_pid" TERM 20

echo "== score.dat neither readable nor writable: three boxes, then the end"
dir="$(game_dir locked none)"
mkdir "$dir/score.dat"
start_game "$dir" locked
game="$game_pid"
for want in 0 1 2; do
  found="$(box_text)"
  read -r box text <<<"$found"
  [ "$text" = "$want" ] || fail "box $want says '${texts[text]}'"
  dismiss_box "$box" "$game"
done
wait_exit "$game" 20
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after the three boxes"
[ -d "$dir/score.dat" ] || fail "score.dat replaced"
echo "files window test passed"
