#!/usr/bin/env bash
# The installed layout as a user gets it: installs the build tree into a temporary prefix, checks
# every file, its run bits and its RPATH, runs the automation servers' registration and its undo
# twice each, and starts Datlux, QZATray, QZAHelp and Tablepeek from the prefix on a virtual
# display until each shows its first window, without a second one (an error box).
# Usage: install_test.sh <build folder> <source folder>
set -euo pipefail
# The installed programs find their folder by themselves.
unset TAVU_HOME
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
# How long a program may take to show its first window, in seconds (sanitized builds are slow).
window_limit=${TAVU_INSTALL_WINDOW_WAIT:-90}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavu-install-test.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix="$work/prefix"
echo "== cmake --install $build --prefix $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  echo "FAIL: the installation failed" >&2
  exit 1
}

api="$prefix/QuorelOpenAPI"
app="$prefix/Tavu"

echo "== the layout"
programs=(
  "$api/QZASync" "$api/QuorelCOMServer" "$api/QuorelCOMRegister" "$api/Datlux" "$api/Tablepeek"
  "$api/QZATray" "$api/QZAHelp" "$app/Tavu" "$app/Quorel/QZASync"
)
libraries=(
  "$api/libQuorelAPI.so" "$api/libQuorelAPI2.so" "$api/libQZSOpenApi.so" "$api/libIssacWebSECS.so"
  "$api/libSKCertClient.so" "$api/libSKCertClientUi.so" "$api/libQZACodeMng.so" "$api/libTolvane.so"
  "$api/libQuorelCOM.so" "$api/libQuorelGlobalCOM.so" "$api/libtavu_platform.so" "$app/libtavu_platform.so"
  "$app/Quorel/libQuorelAPI.so" "$app/OpenAPI/libKHOpenAPI.so" "$app/OpenAPI/libOpCodeAPI.so"
  "$app/Kyobo/libKyoboControl.so"
)
data=(
  "$api/help/index.html" "$api/code_value.dat" "$api/emp_account.dat" "$api/notice.dat"
  "$api/dbus-1/services/QuorelAPICOM.QuorelAPI.service"
  "$api/dbus-1/services/QuorelAPIGlobalCOM.QuorelAPIGlobal2019.service"
  "$app/Tavu.settings.json"
)
entries=(tavu tavu-datlux tavu-tablepeek tavu-qzatray tavu-qzahelp)
for file in "${programs[@]}"; do
  [ -f "$file" ] && [ -x "$file" ] || fail "$file is missing or cannot run"
done
for file in "${libraries[@]}" "${data[@]}"; do
  [ -f "$file" ] || fail "$file is missing"
done
[ -d "$api/table" ] || fail "$api/table is missing"
for entry in "${entries[@]}"; do
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$entry.svg" ] || fail "the icon $entry is missing"
  desktop="$prefix/share/applications/$entry.desktop"
  if [ ! -f "$desktop" ]; then
    fail "$desktop is missing"
    continue
  fi
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  program=${exec_line#\"}
  program=${program%\"}
  [ -x "$program" ] && [ "${program#"$prefix"/}" != "$program" ] ||
    fail "$desktop starts $exec_line, not an installed program"
  grep -qx "Icon=$entry" "$desktop" || fail "$desktop names another icon"
done
# Every TR definition of the build, and nothing else.
for kind in dso auto; do
  expected=$(cd "$build/tools/datlux/qry/qry/$kind" && ls)
  installed=$(cd "$api/qry/$kind" && ls)
  [ -n "$installed" ] && [ "$expected" = "$installed" ] || fail "qry/$kind differs from the build's"
done
grep -q "QZA_Initial" "$api/help/index.html" || fail "the help page does not describe QZA_Initial"

echo "== RPATHs"
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  # A file that needs none of the project's libraries may have no RPATH at all.
  paths=$(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
  IFS=: read -ra parts <<<"$paths"
  for part in "${parts[@]}"; do
    case "$part" in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      *) fail "$file has the RPATH entry $part" ;;
    esac
  done
  if readelf -d "$file" | grep -qF -e "$build" -e "$source"; then fail "$file names a build path"; fi
done < <(find "$prefix" -type f -print0)
# The libraries resolve inside the prefix without a search path.
for file in "${programs[@]}" "${libraries[@]}"; do
  if LD_LIBRARY_PATH= ldd "$file" 2>&1 | grep -q "not found"; then fail "$file lacks a library: $(ldd "$file" | grep 'not found' | tr -s ' ')"; fi
done

echo "== registration of the automation servers"
export XDG_DATA_HOME="$work/data"
services="$XDG_DATA_HOME/dbus-1/services"
for round in 1 2; do
  "$api/QuorelCOMRegister" >"$work/register.out" 2>&1 || fail "registration $round failed: $(cat "$work/register.out")"
  for name in QuorelAPICOM.QuorelAPI QuorelAPIGlobalCOM.QuorelAPIGlobal2019; do
    service="$services/$name.service"
    grep -qF "wrote $service" "$work/register.out" || fail "registration $round does not say it wrote $service"
    grep -qF "Exec=$api/QuorelCOMServer --library $api/" "$service" 2>/dev/null ||
      fail "registration $round: $service does not start the installed server"
  done
done
for round in 1 2; do
  "$api/QuorelCOMRegister" --undo >"$work/undo.out" 2>&1 || fail "undo $round failed: $(cat "$work/undo.out")"
  word=removed
  [ "$round" = 2 ] && word=absent
  for name in QuorelAPICOM.QuorelAPI QuorelAPIGlobalCOM.QuorelAPIGlobal2019; do
    [ ! -e "$services/$name.service" ] || fail "undo $round left $services/$name.service"
    grep -qF "$word $services/$name.service" "$work/undo.out" || fail "undo $round does not say the file is $word"
  done
done
[ -z "$(ls -A "$services" 2>/dev/null)" ] || fail "the undo left files in $services"

echo "== the programs, started from the prefix"
# The programs' local channels (the tray's among them) live in a folder of this run: a tray of a
# test running beside this one would otherwise be this run's tray too.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The server takes a free display number itself and writes it, with a newline, once it takes
# clients: a number chosen here could be taken by a test running beside this one, and the
# server's socket is there before the server answers. Without -noreset the server resets when its
# last client leaves, and refuses whoever connects meanwhile: a program starting just as one of the
# window queries below ends.
: >"$work/xvfb.display"
Xvfb -displayfd 1 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.display" \
  2>"$work/xvfb.out" &
pids+=($!)
deadline=$((SECONDS + 30))
until [ "$(wc -l <"$work/xvfb.display")" -ge 1 ]; do
  kill -0 "${pids[-1]}" 2>/dev/null || { echo "FAIL: Xvfb ended: $(cat "$work/xvfb.out")" >&2; exit 1; }
  ((SECONDS < deadline)) || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/xvfb.display")"
export QT_QPA_PLATFORM=xcb
# In a sanitized tree: the page engine's library frees objects through a base of another size (see
# web_engine_asan_options), and the X keyboard library copies a keymap name with strndup from a
# buffer without a terminator, which the strict string checks take for an overflow.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0:strict_string_checks=0"

# start_program PROGRAM TITLE: until PROGRAM shows a window named TITLE, alone.
start_program() {
  local program=$1 title=$2 name=$(basename "$1")
  local home="$work/home-$name"
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" >"$work/$name.out" 2>&1 &
  local pid=$!
  pids+=($pid)
  local deadline=$((SECONDS + window_limit)) windows=""
  while ((SECONDS < deadline)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      fail "$name ended before it showed a window; its output: $(cat "$work/$name.out")"
      return
    fi
    windows=$(xdotool search --all --pid "$pid" --name '.+' 2>/dev/null || true)
    if [ -n "$windows" ]; then
      local shown="" window
      for window in $windows; do
        if xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; then
          shown+="$(xdotool getwindowname "$window" 2>/dev/null || true)"$'\n'
        fi
      done
      # A window may be gone between the search and the question.
      [ "$name" = QZATray ] &&
        shown=$(for window in $windows; do xdotool getwindowname "$window" 2>/dev/null || true; done)
      if printf '%s' "$shown" | grep -qxF "$title"; then
        sleep 1  # an error box that follows the first window
        local count=0
        for window in $(xdotool search --all --pid "$pid" --name '.+' 2>/dev/null || true); do
          xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable" && count=$((count + 1))
        done
        if [ "$name" != QZATray ] && [ "$count" -ne 1 ]; then
          fail "$name shows $count windows: $(printf '%s' "$shown" | tr '\n' '|')"
        elif ! kill -0 "$pid" 2>/dev/null; then
          fail "$name ended after its first window"
        else
          echo "$name shows \"$title\""
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        return
      fi
    fi
    sleep 0.2
  done
  fail "$name showed no window \"$title\" within $window_limit s; its output: $(cat "$work/$name.out")"
}

start_program "$api/Tablepeek" "Form1"
start_program "$api/QZAHelp" "쿠오렐증권 오픈 API 도움말"
start_program "$api/Datlux" "Datlux"
start_program "$api/QZATray" "QZATray"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "The installed layout is complete."
