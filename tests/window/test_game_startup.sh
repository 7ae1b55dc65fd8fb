#!/usr/bin/env bash
# Start-up's races. However many copies start at once over a lock file that
# cannot be used as it is, never two run: over the player's own read-only
# one exactly one runs, and over a FIFO, a link or a folder every copy ends
# at once, naming it. SIGTERM and SIGINT end the game at any moment of its
# first start, before its box is up as well as after.
source "$(dirname "$0")/lib.sh"
install_unprivileged_game

start_xvfb

echo "== 20 copies at once over a lock file that cannot be used as it is: never two"
# As root, the copies run as the user nobody, in a folder of theirs.
crowd_command=""
mkdir -m 700 "$work/runtime-crowd"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$work/runtime-crowd"
  crowd_command="setpriv --reuid=nobody --regid=nogroup --clear-groups $unprivileged_game"
fi
ended_with() { [ "$(grep -lxF "$2" "$work"/"$1"-*.err 2>/dev/null | wc -l)" -ge "$3" ]; }
rows=(
  "read-only|1|another copy"  # the player's own: its mode is set again, and one copy runs
  "FIFO|0|a FIFO"
  "link|0|a symbolic link"
  "folder|0|a folder"
)
for row in "${rows[@]}"; do
  IFS='|' read -r kind running said <<<"$row"
  echo "-- $kind"
  dir="$(game_dir "crowd-$kind")"
  unusable_lock "$dir" "$kind"
  [ "$(id -u)" -ne 0 ] || chown -hR nobody:nogroup "$dir"
  crowd=()
  for i in $(seq 20); do
    game_command="$crowd_command" start_game "$dir" "crowd-$kind-$i" XDG_RUNTIME_DIR="$work/runtime-crowd"
    crowd+=("$game_pid")
  done
  if [ "$running" -eq 1 ]; then
    message="zorva-racing: another copy is already running"
  else
    message="zorva-racing: cannot take the one-copy lock: $(cd "$dir" && pwd -P)/zorva-racing.lock is $said; remove it to play in this folder"
  fi
  until_true 60 ended_with "crowd-$kind" "$message" $((20 - running)) ||
    fail "$kind: not $((20 - running)) copies ended saying '$message'"
  left=()
  for pid in "${crowd[@]}"; do
    gone "$pid" || left+=("$pid")
  done
  [ "${#left[@]}" -eq "$running" ] || fail "$kind: ${#left[@]} copies run, not $running"
  if [ "$running" -eq 1 ]; then
    wait_title "crowd-$kind-run"
    escape_ends "${left[0]}" "the one copy over a $kind lock file"
  fi
done

echo "== SIGTERM or SIGINT at any moment of a first start ends the game"
# Started with SIGINT as a terminal would leave it: a background job of a
# script would otherwise start with it ignored. The box the game would have
# shown goes to standard error, so the output is kept apart from *.err.
for signal in TERM INT; do
  for delay in 0 0.02 0.04 0.06 0.08 0.1 0.13 0.17 0.25; do
    dir="$(game_dir "signal-$signal-$delay" none)"
    (cd "$dir" && exec env --default-signal=INT "$ZORVA_BINARY") >"$work/signal.out" 2>"$work/signal-$signal-$delay.log" &
    signalled=$!
    started+=("$signalled")
    sleep "$delay"
    kill -"$signal" "$signalled"
    wait_exit "$signalled" 20
    case "$exit_status" in
      0 | 130 | 143) ;;
      *) fail "SIG$signal after $delay s: status $exit_status" ;;
    esac
  done
done
until_true 30 no_window_titled MESSAGE || fail "a box stayed after its game ended"
until_true 30 no_window_titled "ZORVA RACING" || fail "a window stayed after its game ended"
echo "start-up window test passed"
