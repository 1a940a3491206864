#!/usr/bin/env bash
# The steady cost of a logged-in Tavu. Starts the demo servers and the installed Tavu through
# scripts/run on a virtual display of its own, logs in on the Quorel id tab with xdotool as a
# user would, waits for the main window, opens the order window and three lists (수급포착,
# 차트포착, 관심종목) from the main bar, lets the start settle, then leaves Tavu to the demo's
# ticks and prints the CPU time of Tavu's own process (user + system from /proc/<pid>/stat; the
# page engine's processes are not counted) as a share of one core. Also prints the start-up step
# times that Tavu logged under "StartUp".
#
# TAVU_IDLE_SECONDS (60): the idle span. TAVU_SETTLE_SECONDS (15): the wait after the main window.
# TAVU_IDLE_QUIET=1: nothing changes. The demo application server is stopped (SIGSTOP) for the
# span, so that no ticks, lists or messages arrive from it, and the broker stand-in, which feeds
# the order window from inside Tavu's process, gets its scenario with the feed clock off
# ("feedIntervalMs": 0 in the scenario file of Tavu's Quorel folder).
# TAVU_IDLE_CPU: a core that Tavu's process (every thread of it) is pinned to once it starts.
# TAVU_RUN_BUILD_DIR (build/release) and TAVU_JOBS (2) go to scripts/run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
idle=${TAVU_IDLE_SECONDS:-60}
settle=${TAVU_SETTLE_SECONDS:-15}
limit=120  # seconds for each step of the start
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tavu-idle.XXXXXX")
out="$prefix/run.out"
# The demo user of the simulated broker's scenario.
scenario="$top/standins/quorelapi/default_scenario.json"
user_id=$(jq -r .user.id "$scenario")
user_pwd=$(jq -r .user.password "$scenario")
# The login window's places (client coordinates of TLoginFormEx): the id tab, the id and password
# fields and the id login button.
id_tab=(745 148)
id_edit=(650 190)
pwd_edit=(650 228)
login_button=(650 338)
# The login buttons wake after 5 s.
login_defer=6
# The main bar's buttons (client coordinates of TMainForm): 트레이딩 (the order window), 수급포착,
# 차트포착 and 관심종목.
bar_buttons=("260 18" "530 18" "605 18" "1005 18")

build=${TAVU_RUN_BUILD_DIR:-$top/build/release}
jobs=${TAVU_JOBS:-2}
quiet=${TAVU_IDLE_QUIET:-0}
# Built first, so that the time limits below count the start alone.
cmake --build "$build" -j "$jobs" --target tavu_installed appserver_demo >/dev/null
if [ "$quiet" = 1 ]; then
  # The stand-in reads it from its folder at QZA_Initial; the installation leaves it there.
  mkdir -p "$prefix/Tavu/Quorel"
  jq '.feedIntervalMs = 0' "$scenario" >"$prefix/Tavu/Quorel/scenario.json"
fi
env -u DISPLAY TAVU_RUN_BUILD_DIR="$build" TAVU_PREFIX="$prefix" TAVU_JOBS="$jobs" \
  "$top/scripts/run" >"$out" 2>&1 &
run_pid=$!
server=""
stop() {
  # A server stopped for the quiet span would keep the end it is sent until it runs again.
  if [ -n "$server" ]; then kill -CONT "$server" 2>/dev/null || true; fi
  kill -TERM "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  rm -rf "$prefix"
}
trap stop EXIT

# wait_for WHAT COMMAND...: until the command succeeds, or fails the run.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    if ! kill -0 "$run_pid" 2>/dev/null || ((SECONDS >= deadline)); then
      echo "No $what; the run's output:" >&2
      cat "$out" >&2
      exit 1
    fi
    sleep 0.5
  done
}

wait_for "virtual display" grep -q "runs on the virtual display" "$out"
export DISPLAY
DISPLAY=$(sed -n 's/.*runs on the virtual display \(:[0-9]*\).*/\1/p' "$out" | head -n 1)
wait_for "Tavu process" pgrep -P "$run_pid" -x Tavu
tavu=$(pgrep -P "$run_pid" -x Tavu | head -n 1)
if [ -n "${TAVU_IDLE_CPU:-}" ]; then taskset -a -p -c "$TAVU_IDLE_CPU" "$tavu" >/dev/null; fi
wait_for "login window" xdotool search --onlyvisible --name "로그인"
window=$(xdotool search --onlyvisible --name "로그인" | head -n 1)
sleep "$login_defer"
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click "${id_tab[@]}"
click "${id_edit[@]}"
xdotool key --window "$window" ctrl+a BackSpace
xdotool type --delay 20 "$user_id"
click "${pwd_edit[@]}"
xdotool key --window "$window" ctrl+a BackSpace
xdotool type --delay 20 "$user_pwd"
click "${login_button[@]}"

logs="$prefix/Tavu/logs"
main_shown() { grep -rqs "ShowMainForm" "$logs"; }
wait_for "main window" main_shown
echo "Start-up steps (StartUp log):"
grep -rhs "TProgramEntry.Run|" "$logs" | sed 's/^/  /'
main=$(xdotool search --onlyvisible --name "^TAVU $" | head -n 1)
for place in "${bar_buttons[@]}"; do
  # A window that opened may lie over the bar: the bar comes up first.
  xdotool windowraise "$main"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$main" $place click 1
  sleep 1
done
echo "Windows shown: $(xdotool search --onlyvisible --name "." 2>/dev/null | while read -r w; do
  xdotool getwindowname "$w"; done | grep -v '^$' | sort -u | paste -sd '|')"
sleep "$settle"

# utime + stime of the process, in clock ticks (fields 14 and 15; the name may hold blanks).
cpu_ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }
# This run's server, not another one on the machine.
server=$(pgrep -P "$run_pid" -x appserver_demo | head -n 1)
if [ "$quiet" = 1 ]; then kill -STOP "$server"; fi
before=$(cpu_ticks "$tavu")
sleep "$idle"
after=$(cpu_ticks "$tavu")
if [ "$quiet" = 1 ]; then kill -CONT "$server"; fi
hz=$(getconf CLK_TCK)
what=$([ "$quiet" = 1 ] && echo "the data server stopped and no broker feed" ||
  echo "the demo's data arriving")
awk -v t=$((after - before)) -v hz="$hz" -v s="$idle" -v what="$what" \
  'BEGIN { printf "Tavu for %d s, logged in, four windows open, %s: %.2f s of CPU, %.2f %% of one core\n", s, what, t / hz, 100 * t / hz / s }'
