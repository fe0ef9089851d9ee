#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed planner
# offscreen on a private home, with the build folder and the source checkout
# hidden from it: an empty file system is mounted over each inside a private
# user and mount namespace, so the installed programs cannot read a byte of
# either, while the other tests, running at the same time, still see both.
#
#   check_install.sh <build folder> <source folder> <relay_probe>
#
# Exit 77 (skipped) where user namespaces or desktop-file-validate are missing.
set -euo pipefail
build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
probe="$3"

command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate not installed"; exit 77; }
unshare -Urm true 2>/dev/null || { echo "no user namespaces: the build folder cannot be hidden"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
program="$prefix/lib/trellane"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
       TMPDIR="$tmp/tmp" QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR
# No session bus: the installed planner asks no keyring of the machine's.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-session-bus"
mkdir -p "$HOME" "$TMPDIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A component of its own keeps the manifest of the user's own install
# (build/install_manifest.txt) as it is.
cmake --install "$build" --prefix "$prefix" --component Unspecified >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; exit 1; }

# The layout: one program folder, the link the menu starts, the entry, icons.
for f in bin/trellane lib/trellane/Trellane lib/trellane/Uplevant lib/trellane/TrellaneKeyring lib/trellane/libQDScheduleCtrl2.so \
         lib/trellane/libQDPrint.so lib/trellane/libQDRelayClientLibrary.so lib/trellane/KVEData.vdb \
         lib/trellane/KVEFile.vdb lib/trellane/manual/manual.html share/applications/trellane.desktop; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/bin/trellane")" = "../lib/trellane/Trellane" ] || fail "bin/trellane is not the relative link"
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/trellane.png"
  [ -f "$icon" ] || { fail "missing icon $size"; continue; }
  # PNG width and height: big-endian words at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w $h" = "$size $size" ] || fail "icon $size is $w x $h"
done
desktop-file-validate "$prefix/share/applications/trellane.desktop" || fail "desktop entry not valid"
for elf in "$program"/Trellane "$program"/Uplevant "$program"/TrellaneKeyring "$program"/*.so; do
  if readelf -d "$elf" | grep -E 'R(UN)?PATH' | grep -qF -e "$build" -e "$source"; then
    fail "$(basename "$elf") searches the build folder for libraries"
  fi
done

# The user's store names a grid control of a checkout that has since been
# removed: the first start registers the installed one again.
mkdir -p "$XDG_CONFIG_HOME/DUNMARROW"
printf '[Software\\Classes\\CLSID\\{69D89253-E6E0-4690-9521-360E26E92476}\\InprocServer32]\n@="%s"\n' \
  "$tmp/removed-checkout/build/libQDScheduleCtrl2.so" >"$XDG_CONFIG_HOME/DUNMARROW/registry.ini"
cp "$probe" "$tmp/relay_probe"

# Inside the namespace: the build folder first (it may lie in the checkout),
# then the checkout. The planner runs until it has mapped the print library
# and the grid control, or 60 s; its map and the relay probe's output are kept.
unshare -Urm sh -c '
  build=$1 source=$2 tmp=$3 program=$4
  mount -t tmpfs none "$build" && mount -t tmpfs none "$source" || exit 3
  "$program/../../bin/trellane" >"$tmp/planner.out" 2>&1 &
  pid=$!
  i=0
  while [ $i -lt 600 ]; do
    if grep -q "libQDPrint.so" /proc/$pid/maps 2>/dev/null && grep -q "libQDScheduleCtrl2.so" /proc/$pid/maps; then
      break
    fi
    sleep 0.1
    i=$((i + 1))
  done
  cat /proc/$pid/maps >"$tmp/maps" 2>/dev/null
  kill $pid 2>/dev/null
  wait $pid
  "$tmp/relay_probe" "$program/libQDRelayClientLibrary.so" 127.0.0.1 1 "" "" 1 >"$tmp/relay.out" 2>&1
  true
' sh "$build" "$source" "$tmp" "$program" || fail "the namespace could not hide the build folder"

log="$XDG_DATA_HOME/TolvaranPlanner/TolvaranPlannerForMobile.log"
for lib in libQDPrint.so libQDScheduleCtrl2.so; do
  grep -q " $program/$lib\$" "$tmp/maps" || fail "the planner did not load $program/$lib"
done
if grep -qF -e "$build/" -e "$source/" "$tmp/maps"; then
  fail "the planner mapped a file of the build folder or the checkout"
fi
grep -q '^Init ' "$tmp/relay.out" || fail "the installed relay library did not bind: $(cat "$tmp/relay.out")"
grep -qF "RegisterServer [$program/libQDScheduleCtrl2.so] code [0x0]" "$log" ||
  fail "no registration of the installed grid control logged"
grep -qF "@=\"$program/libQDScheduleCtrl2.so\"" "$XDG_CONFIG_HOME/DUNMARROW/registry.ini" ||
  fail "the store does not name the installed grid control"
grep -qF "removed-checkout" "$XDG_CONFIG_HOME/DUNMARROW/registry.ini" && fail "the removed checkout's control is still named"
for f in KVEData.vdb KVEFile.vdb; do
  [ -s "$XDG_DATA_HOME/TolvaranPlanner/$f" ] || fail "blank $f not copied from the program folder"
done
if grep -E '^\[[^]]*\] (Error|Fatal) ' "$log"; then
  fail "the installed planner logged errors"
fi

# The Debian package holds the same tree under /usr, the libraries not
# executable, and depends on the libraries it links and on the Korean fonts.
cpack -G DEB -B "$tmp/package" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/package/trellane_*.deb)
(cd "$prefix" && find . -mindepth 1 | sort) >"$tmp/installed.list"
dpkg-deb -c "$deb" | awk '{print $6}' | sed -e 's|^\./usr/*|./|' -e 's|/$||' | grep -v '^\.$' | sort >"$tmp/package.list"
diff "$tmp/installed.list" "$tmp/package.list" || fail "the package's files differ from the installed ones"
dpkg-deb -c "$deb" | grep '\.so$' | grep -qv '^-rw-r--r--' && fail "a library in the package is executable"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in fonts-nanum libsecret-1-0 libqt6widgets6 libsqlite3-0; do
  [[ "$depends" == *"$dep"* ]] || fail "the package does not depend on $dep: $depends"
done

# An installation that lacks a blank data file: the start names it in an
# Error line (the document then tells the user). A home of its own, so the
# file is not already in the data folder.
rm "$program/KVEFile.vdb"
export XDG_DATA_HOME="$tmp/home2/data"
mkdir -p "$XDG_DATA_HOME"
"$prefix/bin/trellane" >"$tmp/planner2.out" 2>&1 &
pid=$!
log2="$XDG_DATA_HOME/TolvaranPlanner/TolvaranPlannerForMobile.log"
for _ in $(seq 300); do
  grep -qF "Blank data file not copied [$program/KVEFile.vdb]" "$log2" 2>/dev/null && break
  sleep 0.1
done
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
grep -qE "Error   : CTrellaneApp::PlaceDataFile.*Blank data file not copied \[$program/KVEFile.vdb\]" "$log2" ||
  fail "the start did not name the missing blank KVEFile.vdb: $(cat "$log2" 2>/dev/null)"

if [ $failures -ne 0 ]; then
  echo "--- planner log"; cat "$log" 2>/dev/null || true
  echo "--- planner output"; cat "$tmp/planner.out" 2>/dev/null || true
  exit 1
fi
echo "installed planner: print library, grid control and relay library bound from $program"
