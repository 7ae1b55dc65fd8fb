#!/usr/bin/env bash
# One copy at a time: a second copy ends at once while one runs, without a
# window, a box or a score file; a copy killed outright leaves no lock
# behind, so the next one starts. A copy started with its standard files
# closed runs and ends as any other. Another user's files where the lock
# would go in the shared temp folder do not hold the player's game off, and
# the player's own copies still run one at a time there.
source "$(dirname "$0")/lib.sh"

# Waits up to 5 s for the window of a copy to show the title screen.
wait_title() {
  local window
  window="$(wait_window "ZORVA RACING" 5)"
  focus "$window"
  wait_picture "$window" "$work/$1.png" 5 text 688 550 0 "PUSH [S] KEY"
}

# Escape held until the copy ends; it must end with status 0.
escape_ends() {
  xdotool keydown Escape
  wait_exit "$1" 1
  xdotool keyup Escape
  [ "$exit_status" -eq 0 ] || fail "$2 ended with status $exit_status after Escape"
}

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
wait_title third
escape_ends "$game_pid" "the new copy"

echo "== standard input, output and error closed: the title, then the end on SIGTERM or Escape"
for ending in TERM Escape; do
  (cd "$(game_dir "closed-$ending")" && exec "$ZORVA_BINARY" <&- >&- 2>&-) &
  closed=$!
  started+=("$closed")
  wait_title "closed-$ending"
  if [ "$ending" = TERM ]; then
    kill -TERM "$closed"
    wait_exit "$closed" 2
    [ "$exit_status" -eq 0 ] || fail "with closed standard files, status $exit_status after SIGTERM"
  else
    escape_ends "$closed" "with closed standard files, the copy"
  fi
done

echo "== another user holds lock files in the shared temp folder first"
if [ "$(id -u)" -ne 0 ] && [ "${CI:-}" != true ]; then
  echo "-- skipped: acting as another user needs root"
  echo "instances window test passed"
  exit 0
fi
command -v setpriv >/dev/null && command -v flock >/dev/null || fail "setpriv or flock missing (util-linux)"
shared="$work/shared-tmp"
mkdir -m 1777 "$shared"
chmod 711 "$work"  # the other user reaches the shared folder, and nothing else
# The old lock's name, and a folder of the name the player's lock goes in.
setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c 'umask 0
  mkdir "$1/zorva-racing-$2"
  exec flock "$1/zorva-racing-$2.lock" flock "$1/zorva-racing-$2/zorva-racing.lock" \
    sh -c "echo held; exec sleep 600"' _ "$shared" "$(id -u)" >"$work/other-user.out" 2>"$work/other-user.err" &
started+=($!)
for _ in $(seq 100); do
  grep -qx held "$work/other-user.out" && break
  sleep 0.05
done
grep -qx held "$work/other-user.out" || fail "the other user holds no lock: $(cat "$work/other-user.err")"

# A copy with no runtime directory, so that its lock goes in the shared folder.
start_shared() {
  (cd "$1" && exec env -u XDG_RUNTIME_DIR TMPDIR="$shared" "$ZORVA_BINARY") >"$work/$2.out" 2>"$work/$2.err" &
  game_pid=$!
  started+=("$game_pid")
}
start_shared "$(game_dir shared-first)" shared-first
shared_first="$game_pid"
wait_title shared-first
echo "-- a second copy of the player's still ends at once"
start_shared "$(game_dir shared-second none)" shared-second
wait_exit "$game_pid" 1
[ "$exit_status" -eq 1 ] || fail "the second copy ended with status $exit_status beside the other user's files"
grep -qx "zorva-racing: another copy is already running" "$work/shared-second.err" ||
  fail "the second copy did not say another copy is running"
escape_ends "$shared_first" "the copy beside the other user's files"
echo "instances window test passed"
