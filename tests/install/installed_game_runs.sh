#!/bin/sh
# Installs the build into a temporary prefix and runs the installed game from another folder with the
# source folder hidden: a private mount namespace lays an empty folder over it (the build tree inside it
# goes too), so the game can only use what the install put beside it.
# usage: installed_game_runs.sh BUILD_DIR SOURCE_DIR SANITIZED(ON/OFF)
set -eu
build=$1
src=$2
sanitized=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/hornfall-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; [ -f "$tmp/out" ] && cat "$tmp/out"; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" --strip >/dev/null || fail "cmake --install"
for f in bin/hornfall bin/hornfall-save share/hornfall/game.json share/hornfall/ui/hud.json \
         share/hornfall/templates/units.json share/applications/hornfall.desktop \
         share/icons/hicolor/scalable/apps/hornfall.svg; do
  [ -f "$tmp/prefix/$f" ] || fail "the install has no $f"
done
[ ! -e "$tmp/prefix/share/hornfall/tools" ] || fail "the content generator was installed"
# No folder of the build machine is compiled into the executables. GCC's sanitizers keep each source
# file's full name for their reports whatever the prefix maps say, so a sanitized build is only checked
# for the source folder itself and its content folder.
for exe in hornfall hornfall-save; do
  if grep -qaP "\\Q$src\\E(/content)?/?\\x00" "$tmp/prefix/bin/$exe"; then fail "bin/$exe holds the source or content folder"; fi
  case $sanitized in
    ON|on|1|TRUE|true) ;;
    *) if grep -qaF "$src" "$tmp/prefix/bin/$exe"; then fail "bin/$exe holds the source folder's path"; fi ;;
  esac
done

mkdir "$tmp/elsewhere" "$tmp/data"
cd "$tmp/elsewhere"
game="$tmp/prefix/bin/hornfall --headless --bench-war 1 --frames 60 --data-dir $tmp/data"
if unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private \
    sh -c 'mount -t tmpfs hidden "$1" && [ ! -e "$1/CMakeLists.txt" ] && shift && exec "$@"' sh "$src" $game \
    >"$tmp/out" 2>&1 || fail "the installed game, source folder hidden"
else
  echo "no private mount namespace here: the source folder stays visible (the executables were checked not to name it)"
  $game >"$tmp/out" 2>&1 || fail "the installed game"
fi
grep -q "^units: [1-9]" "$tmp/out" || fail "no war was fought"

# A content folder given on the command line that holds none is refused with a message, exit 1.
if "$tmp/prefix/bin/hornfall" --headless --content-dir "$tmp/data" >"$tmp/out" 2>&1; then fail "--content-dir without content"; fi
grep -q "holds no game content" "$tmp/out" || fail "no message for --content-dir without content"
"$tmp/prefix/bin/hornfall-save" --help >/dev/null || fail "the installed hornfall-save"
echo "installed game ran from $tmp/elsewhere"
