# Shared by the game's window tests (sourced): a private Xvfb per display, the
# game started in a fresh working directory, windows found by their title,
# keys, screenshots read back by pixels.py, and every process started here
# stopped by its id when the test ends. Every wait is on an event (a window
# mapped, a picture drawn, a process ended) and its deadline allows for a
# machine busy with other work: on a quiet one each takes a fraction of it.
set -euo pipefail
# A failure inside $(...) ends the test, not only that subshell.
shopt -s inherit_errexit

: "${ZORVA_BINARY:?ZORVA_BINARY names the zorva-racing program}"
: "${ZORVA_RUN_DIR:?ZORVA_RUN_DIR names the folder with the assets}"
window_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
system_python=/usr/bin/python3  # Debian's, with PIL
work="$(mktemp -d)"
main_shell=$BASHPID  # only this shell cleans up, never a subshell that fails
started=()  # every process id this test started, in order
export SDL_VIDEODRIVER=x11
export XDG_RUNTIME_DIR="$work/runtime"  # nothing of the caller's session reaches the game
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

children_of() {
  grep -lx "PPid:[[:space:]]*$1" /proc/[0-9]*/status 2>/dev/null | cut -d/ -f3 || true
}

# The game's message box comes from a process it forks: children go first.
stop_process() {
  local pid="$1" child
  for child in $(children_of "$pid"); do
    stop_process "$child"
  done
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
  local i
  [ "$BASHPID" = "$main_shell" ] || return 0
  xdotool keyup Escape z s 2>/dev/null || true
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    stop_process "${started[i]}"
    wait "${started[i]}" 2>/dev/null || true
  done
  [ -n "${ZORVA_KEEP_WORK:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  local f
  for f in "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $f"; grep -v '^ALSA lib' "$f" | tail -n 20; } >&2
  done
  exit 1
}

# A box the kit cannot show goes to standard error as "MESSAGE: text" (SDL's
# X11 box draws with the X server's core fonts, from xfonts-base); a test
# waiting for that box would wait in vain, so it fails at once and says so.
no_fallen_box() {
  local line
  line="$(grep -h '^MESSAGE: ' "$work"/*.err 2>/dev/null | head -n1 || true)"
  [ -z "$line" ] || fail "a message box fell back to standard error: '$line' (is xfonts-base installed?)"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Runs a command until it succeeds, for up to SECONDS; false after that.
until_true() {
  local seconds="$1" until
  shift
  until=$(($(now_ms) + seconds * 1000))
  until "$@"; do
    [ "$(now_ms)" -lt "$until" ] || return 1
    no_fallen_box
    sleep 0.05
  done
}

x_answers() { xwininfo -root >/dev/null 2>&1; }

# Starts an Xvfb of its own and points DISPLAY at it, once it answers.
# -noreset: by default the server resets itself whenever its last client
# leaves, and a client that connects meanwhile is dropped; between the
# tests' own short-lived clients (xwininfo, xdotool) that is often, and the
# game then fails to open its window ("x11 not available").
start_xvfb() {
  local name="${1:-xvfb}"
  Xvfb -displayfd 5 -noreset -screen 0 1280x1024x24 -nolisten tcp \
    5>"$work/$name.display" 2>"$work/$name.xvfb.log" &
  started+=($!)
  until_true 30 test -s "$work/$name.display" || fail "Xvfb did not start: $(cat "$work/$name.xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/$name.display")"
  until_true 30 x_answers || fail "Xvfb on $DISPLAY does not answer: $(cat "$work/$name.xvfb.log")"
}

# A fresh working directory with the game's assets and, unless "none" is
# given, a score.dat holding 300 (2C 01 00 00). Prints its path.
game_dir() {
  local name="$1" score="${2:-300}" dir="$work/$1"
  mkdir "$dir"
  cp "$ZORVA_RUN_DIR"/*.png "$ZORVA_RUN_DIR"/*.mp3 "$dir"/
  [ "$score" = none ] || printf '\x2c\x01\x00\x00' >"$dir/score.dat"
  echo "$dir"
}

# Starts the game in a directory; its id is left in game_pid, its output in
# $work/NAME.out and .err. Further arguments go before it on env's command
# line (VAR=VALUE, -u VAR). When set, game_umask is its umask and
# game_command the words that start it in place of the game alone; with
# game_log=log its standard error goes to NAME.log instead, for a game that
# is to end with boxes it can no longer show.
start_game() {
  local dir="$1" name="$2"
  shift 2
  # shellcheck disable=SC2086  # game_command is words
  (cd "$dir" && umask "${game_umask:-$(umask)}" && exec env "$@" ${game_command:-"$ZORVA_BINARY"}) \
    >"$work/$name.out" 2>"$work/$name.${game_log:-err}" &
  game_pid=$!
  started+=("$game_pid")
}

# The ids of the top-level windows with exactly this title (xdotool cannot
# read the UTF-8 title of a message box, so xwininfo is asked).
windows_titled() {
  xwininfo -root -children | awk -v want=" \"$1\": " 'index($0, want) { print $1 }'
}

window_titled() { [ -n "$(windows_titled "$1")" ]; }
no_window_titled() { [ -z "$(windows_titled "$1")" ]; }
windows_titled_count() { [ "$(windows_titled "$1" | wc -l)" -eq "$2" ]; }

# Waits up to SECONDS for a window of that title and prints its id.
wait_window() {
  local title="$1" seconds="${2:-30}"
  until_true "$seconds" window_titled "$title" || fail "no window titled '$title' within $seconds s"
  windows_titled "$title" | head -n1
}

# The kit holds the game while its window is inactive; there is no window
# manager to make it active.
focus() { xdotool windowfocus --sync "$1"; }

gone() { ! kill -0 "$1" 2>/dev/null; }

# Waits up to SECONDS for a process this test started to end; its exit
# status is left in exit_status.
wait_exit() {
  local pid="$1" seconds="$2"
  until_true "$seconds" gone "$pid" || fail "process $pid still runs after $seconds s"
  exit_status=0
  wait "$pid" || exit_status=$?
}

shot() {
  [ -n "$1" ] || fail "no window to take a picture of"
  import -window "$1" "$2"
}

# pixels.py on a screenshot; its checks of the game's window are made against
# the game's own pictures.
pixels() {
  local command="$1" file="$2"
  shift 2
  case "$command" in
    same | drawn | black | inked) "$system_python" "$window_dir/pixels.py" "$command" "$file" "$@" ;;
    *) "$system_python" "$window_dir/pixels.py" "$command" "$file" "$ZORVA_RUN_DIR" "$@" ;;
  esac
}

# The four bytes of a score file, as "2c 01 00 00".
score_bytes() { od -An -tx1 "$1" | xargs; }

# Takes screenshots of a window into FILE until pixels.py's check passes,
# for up to SECONDS: the window shows what it should once it has drawn.
wait_picture() {
  local id="$1" file="$2" seconds="$3" why=""
  shift 3
  local until=$(($(now_ms) + seconds * 1000))
  while [ "$(now_ms)" -lt "$until" ]; do
    shot "$id" "$file"
    why="$(pixels "$1" "$file" "${@:2}" 2>&1)" && return 0
    no_fallen_box
    sleep 0.1
  done
  fail "window $id after $seconds s: $* failed: $why"
}

# The copy just started (game_pid, output NAME) ends at once, naming the lock
# file in DIR and saying what it is.
refused_unfit() {
  local name="$1" dir="$2" kind="$3" message
  message="zorva-racing: cannot take the one-copy lock: $(cd "$dir" && pwd -P)/zorva-racing.lock is $kind; remove it to play in this folder"
  wait_exit "$game_pid" 20
  [ "$exit_status" -eq 1 ] || fail "$name: status $exit_status, not 1"
  grep -qxF "$message" "$work/$name.err" || fail "$name: did not name the lock file as $kind"
}

# Puts what a row names in the lock file's place in DIR.
unusable_lock() {
  local dir="$1" kind="$2"
  case "$kind" in
    read-only) : >"$dir/zorva-racing.lock" && chmod 0400 "$dir/zorva-racing.lock" ;;
    FIFO) mkfifo "$dir/zorva-racing.lock" ;;
    link) ln -s nowhere "$dir/zorva-racing.lock" ;;
    folder) mkdir "$dir/zorva-racing.lock" ;;
    *) fail "no such lock file: $kind" ;;
  esac
}

# Waits for the window of a copy to show the title screen.
wait_title() {
  local window
  window="$(wait_window "ZORVA RACING")"
  focus "$window"
  wait_picture "$window" "$work/$1.png" 30 text 688 550 0 "PUSH [S] KEY"
}

# Escape held until the copy ends; it must end with status 0.
escape_ends() {
  xdotool keydown Escape
  wait_exit "$1" 20
  xdotool keyup Escape
  [ "$exit_status" -eq 0 ] || fail "$2 ended with status $exit_status after Escape"
}

# Root opens any file whatever its mode, so copies whose files' modes matter
# run as unprivileged users, from a copy of the game they can reach, which
# this makes as unprivileged_game; they reach what is opened to them in the
# test's folder, and nothing else.
install_unprivileged_game() {
  unprivileged_game="$work/zorva-racing"
  if [ "$(id -u)" -eq 0 ]; then
    chmod 711 "$work"
    install -m 755 "$ZORVA_BINARY" "$unprivileged_game"
  fi
}
