#!/usr/bin/env bash
# One copy per game folder: a second copy in the folder of a running one ends
# at once, without a window or a box and without touching score.dat, whatever
# its runtime folder, temp folder or umask. The lock goes with the game
# however it ends: killed outright, even with a message box up (the box goes
# too), it leaves nothing behind. A copy started with its standard files
# closed runs and ends as any other. A picture, a sound or score.dat that
# links to the lock file leaves it held. As root, other users: none can split
# the lock or hold the player's game off, nor have the game change a file of
# the player's through the lock file; a lock file of another's that the
# player cannot use ends the player's copy at once, naming it; and two
# players of one group's folder still run one at a time.
source "$(dirname "$0")/lib.sh"
install_unprivileged_game

# The copy just started (game_pid, output NAME) ends by itself, saying that
# another copy runs, without a window or a box of its own; score.dat in DIR
# is as it was.
refused() {
  local name="$1" dir="$2" before
  before="$(score_bytes "$dir/score.dat")"
  wait_exit "$game_pid" 20
  [ "$exit_status" -eq 1 ] || fail "$name: status $exit_status, not 1"
  grep -qx "zorva-racing: another copy is already running" "$work/$name.err" ||
    fail "$name: did not say another copy is running"
  windows_titled_count "ZORVA RACING" 1 || fail "$name: a second window"
  [ -z "$(windows_titled MESSAGE)" ] || fail "$name: a box"
  [ "$(score_bytes "$dir/score.dat")" = "$before" ] || fail "$name: score.dat changed"
  [ ! -e "$dir/score.dat.tmp" ] || fail "$name: a temporary score file"
}

start_xvfb
echo "== the first copy"
game="$(game_dir game)"
start_game "$game" first
first="$game_pid"
wait_title first

echo "== a second copy in its folder ends at once, whatever its surroundings"
rows=(
  "same surroundings|"
  "another runtime folder|XDG_RUNTIME_DIR=$work/runtime-other"
  "no runtime folder, no TMPDIR|-u XDG_RUNTIME_DIR -u TMPDIR"
  "no runtime folder, another TMPDIR|-u XDG_RUNTIME_DIR TMPDIR=$work"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label surroundings <<<"$row"
  echo "-- $label"
  mkdir -p -m 700 "$work/runtime-other"
  started_at="$(now_ms)"
  # shellcheck disable=SC2086  # the surroundings are words for env
  start_game "$game" second $surroundings
  refused second "$game"
  echo "ended after $(($(now_ms) - started_at)) ms"
done
echo "-- a copy in another folder shares no score.dat and runs beside it"
start_game "$(game_dir beside)" beside
beside="$game_pid"
until_true 30 windows_titled_count "ZORVA RACING" 2 || fail "no second window for another folder"
kill -TERM "$beside"
wait_exit "$beside" 20
kill -0 "$first" 2>/dev/null || fail "the first copy ended"

echo "== the first copy killed outright: a new copy starts"
kill -KILL "$first"
wait_exit "$first" 20
[ "$exit_status" -eq 137 ] || fail "the first copy ended with status $exit_status, not by SIGKILL"
until_true 30 no_window_titled "ZORVA RACING" || fail "the killed copy's window stayed"
start_game "$game" third
wait_title third
escape_ends "$game_pid" "the new copy"

echo "== killed outright while its box is up: the box goes, and a new copy starts"
boxed="$(game_dir boxed none)"
start_game "$boxed" boxed
wait_window MESSAGE >/dev/null
box_process="$(children_of "$game_pid")"
[ -n "$box_process" ] || fail "no process of the game shows its box"
kill -KILL "$game_pid"
wait_exit "$game_pid" 20
until_true 30 gone "$box_process" || fail "the box's process $box_process outlived the game"
until_true 30 no_window_titled MESSAGE || fail "the box stayed after its game was killed"
start_game "$boxed" boxed-again
wait_window MESSAGE >/dev/null  # the first start's box again: it got past the lock
kill -TERM "$game_pid"
wait_exit "$game_pid" 20
[ "$exit_status" -eq 0 ] || fail "the new copy ended with status $exit_status on SIGTERM at its box"

echo "== the lock never depends on the umask"
# As root, these copies run as the user nobody, in a folder of theirs.
masked="$(game_dir masked)"
mkdir -m 700 "$work/runtime-masked"  # where no lock file was made before
# A lock file left read-only, as one made under such a umask would be.
: >"$masked/zorva-racing.lock"
chmod 0400 "$masked/zorva-racing.lock"
masked_command=""
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$masked" "$work/runtime-masked"
  masked_command="setpriv --reuid=nobody --regid=nogroup --clear-groups $unprivileged_game"
fi
masked_copy() {
  game_umask="$1" game_command="$masked_command" start_game "$masked" "masked-$2" \
    XDG_RUNTIME_DIR="$work/runtime-masked"
}
masked_copy 0277 first
masked_first="$game_pid"
wait_title masked-first
for mask in 0222 0277 022; do
  echo "-- a second copy with umask $mask"
  masked_copy "$mask" "$mask"
  refused "masked-$mask" "$masked"
done
escape_ends "$masked_first" "the copy under umask 0277"
masked_copy 022 after
wait_title masked-after
escape_ends "$game_pid" "the next copy under umask 022"

echo "== standard input, output and error closed: the title, then the end on SIGTERM or Escape"
for ending in TERM Escape; do
  (cd "$(game_dir "closed-$ending")" && exec "$ZORVA_BINARY" <&- >&- 2>&-) &
  closed=$!
  started+=("$closed")
  wait_title "closed-$ending"
  if [ "$ending" = TERM ]; then
    kill -TERM "$closed"
    wait_exit "$closed" 20
    [ "$exit_status" -eq 0 ] || fail "with closed standard files, status $exit_status after SIGTERM"
  else
    escape_ends "$closed" "with closed standard files, the copy"
  fi
done

echo "== a picture, a sound or score.dat linked to the lock file: opened and closed, the lock stays held"
for linked in stray.png stray.mp3 score.dat; do
  echo "-- $linked"
  dir="$(game_dir "linked-$linked")"
  rm -f "$dir/score.dat"
  [ "$linked" = score.dat ] || printf '\x2c\x01\x00\x00' >"$dir/score.dat"
  ln -s zorva-racing.lock "$dir/$linked"
  # Ended at its box, the copy over score.dat shows its later boxes on stderr.
  game_log=log start_game "$dir" "linked-first-$linked"
  holder="$game_pid"
  if [ "$linked" = score.dat ]; then
    wait_window MESSAGE >/dev/null  # never read as the best time: "Load File Error"
  else
    wait_title "linked-first-$linked"
  fi
  start_game "$dir" "linked-second-$linked"
  wait_exit "$game_pid" 20
  [ "$exit_status" -eq 1 ] || fail "$linked: a second copy ran beside the first (status $exit_status)"
  grep -qx "zorva-racing: another copy is already running" "$work/linked-second-$linked.err" ||
    fail "$linked: the second copy did not say another copy is running"
  [ -f "$dir/zorva-racing.lock" ] && [ ! -L "$dir/zorva-racing.lock" ] && [ ! -s "$dir/zorva-racing.lock" ] ||
    fail "$linked: the lock file was replaced or written"
  kill -TERM "$holder"
  wait_exit "$holder" 20
done

echo "== other users"
if [ "$(id -u)" -ne 0 ] && [ "${CI:-}" != true ]; then
  echo "-- skipped: acting as other users needs root"
  echo "instances window test passed"
  exit 0
fi
command -v setpriv >/dev/null || fail "setpriv missing (util-linux)"
other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
shared="$work/shared-tmp"
mkdir -m 1777 "$shared"
echo "-- another user's names in the shared temp folder, given up between two copies"
# What the old lock used, with no runtime folder: another user took the
# first name before the player's first copy, and gives it up before the
# second.
"${other[@]}" sh -c 'umask 0; mkdir "$1/zorva-racing-$2" && : >"$1/zorva-racing-$2.lock"' _ "$shared" "$(id -u)" ||
  fail "the other user could not make their names"
player="$(game_dir player)"
start_game "$player" player-first -u XDG_RUNTIME_DIR TMPDIR="$shared"
player_first="$game_pid"
wait_title player-first
"${other[@]}" rm -rf "$shared/zorva-racing-$(id -u)" "$shared/zorva-racing-$(id -u).lock"
start_game "$player" player-second -u XDG_RUNTIME_DIR TMPDIR="$shared"
refused player-second "$player"
echo "-- another user can neither open the player's lock file nor make one"
for mode in '<' '<>' '>'; do
  "${other[@]}" bash -c "exec 9$mode\"\$1\"" _ "$player/zorva-racing.lock" 2>/dev/null &&
    fail "another user opened the player's lock file ($mode)"
done
"${other[@]}" bash -c ': >"$1/zorva-racing.lock.x"' _ "$player" 2>/dev/null &&
  fail "another user made a file in the player's folder"
escape_ends "$player_first" "the player's copy beside the other user's files"

echo "-- two players of one group, in the group's folder, one at a time"
group_game="$(game_dir group-game)"
chgrp -R users "$group_game"
chmod 2775 "$group_game"
chmod 0664 "$group_game/score.dat"
as_player() {  # a user of the group 'users' as the game's player
  game_umask=077 game_command="setpriv --reuid=$1 --regid=nogroup --groups=users $unprivileged_game" \
    start_game "$group_game" "$2" -u XDG_RUNTIME_DIR
}
as_player 65533 group-first
group_first="$game_pid"
wait_title group-first
as_player 65534 group-second
refused group-second "$group_game"
escape_ends "$group_first" "the first player's copy"

echo "-- another player's lock file that the player cannot use, in a sticky group folder"
as_member() {  # $1: uid, $2: folder, $3: output name
  game_command="setpriv --reuid=$1 --regid=nogroup --groups=users $unprivileged_game" \
    start_game "$2" "$3" -u XDG_RUNTIME_DIR
}
rows=(
  "read-only|another user's file, which this player may not use"
  "FIFO|a FIFO"
  "link|a symbolic link"
)
for row in "${rows[@]}"; do
  IFS='|' read -r kind said <<<"$row"
  echo "-- $kind"
  sticky="$(game_dir "sticky-$kind")"
  unusable_lock "$sticky" "$kind"
  chown -h 65533:users "$sticky/zorva-racing.lock"
  chgrp users "$sticky" "$sticky/score.dat"
  chmod 0664 "$sticky/score.dat"
  chmod 3770 "$sticky"
  as_member 65534 "$sticky" "sticky-$kind"
  refused_unfit "sticky-$kind" "$sticky" "$said"
done

echo "-- a folder anyone may write: another user's copy never replaces a held lock file"
open_folder="$(game_dir open-folder)"
chmod 0777 "$open_folder"
chmod 0666 "$open_folder/score.dat"
as_member 65534 "$open_folder" open-first
open_first="$game_pid"
wait_title open-first
as_member 65533 "$open_folder" open-second
refused_unfit open-second "$open_folder" "another user's file, which this player may not use"
escape_ends "$open_first" "the first user's copy"

echo "-- the lock file a hard link to a file of the player's: its mode and group stay"
linked_game="$(game_dir hard-linked)"
chgrp -R users "$linked_game"
chmod 2770 "$linked_game"
chmod 0664 "$linked_game/score.dat"
players_file="$work/players-shared.txt"
echo "the player's" >"$players_file"
chown 65534:users "$players_file"
chmod 0664 "$players_file"
setpriv --reuid=65533 --regid=nogroup --groups=users ln "$players_file" "$linked_game/zorva-racing.lock" ||
  fail "the other player could not link the player's file"
as_member 65534 "$linked_game" hard-linked
refused_unfit hard-linked "$linked_game" "a file with other names, whose mode the game will not change"
[ "$(stat -c '%a %G' "$players_file")" = "664 users" ] ||
  fail "the player's file became $(stat -c '%a %G' "$players_file")"

echo "-- a read-only lock file and a leftover zorva-racing.lock.1, each copy pid 1 of its own"
pid_one="$(game_dir pid-one)"
unusable_lock "$pid_one" read-only
: >"$pid_one/zorva-racing.lock.1"
chown -R nobody:nogroup "$pid_one"
as_pid_one() {
  game_command="unshare --pid --fork --kill-child setpriv --reuid=nobody --regid=nogroup --clear-groups $unprivileged_game" \
    start_game "$pid_one" "$1" -u XDG_RUNTIME_DIR
}
as_pid_one pid-one-first
pid_one_first="$game_pid"
wait_title pid-one-first
as_pid_one pid-one-second
refused pid-one-second "$pid_one"
escape_ends "$pid_one_first" "the first copy as pid 1"
echo "instances window test passed"
