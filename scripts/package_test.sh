#!/usr/bin/env bash
# Builds the Debian packages, holds them to lintian, installs all of them with dpkg as a person
# would, checks what a person who never ran cmake gets, and removes them again, checking that
# nothing they installed is left. Everything is installed into a throwaway root: a mount
# namespace of its own whose /usr, /etc and /var are overlays on the machine's, so the machine
# running the test is left as it was. Needs root (as CI and the setup run); skipped otherwise.
#
#   scripts/package_test.sh            # build, lint, install, check, remove
#   CMAKE_BUILD_PARALLEL_LEVEL=1 ...   # to build on one core
#
# With the test programs built (build/debug, else build/release), it also starts Thunar,
# Nautilus and Dolphin with the packages' extensions through their screen tests.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--inside" ]; then
  shift
  scratch=$1
  shift
  debs=("$@")

  passed=0
  failed=0
  check() {  # check DESCRIPTION COMMAND...: one line per check, counted
    local what=$1
    shift
    if "$@" >"$scratch/check.out" 2>&1; then
      passed=$((passed + 1))
      echo "ok: $what"
    else
      failed=$((failed + 1))
      echo "FAILED: $what"
      sed 's/^/    /' "$scratch/check.out" | head -20
    fi
  }

  for dir in /usr /etc /var; do
    name=${dir#/}
    mkdir -p "$scratch/$name.upper" "$scratch/$name.work"
    mount -t overlay overlay \
      -o "lowerdir=$dir,upperdir=$scratch/$name.upper,workdir=$scratch/$name.work" "$dir"
  done

  packages=()
  for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
  check "dpkg installs ${packages[*]}" dpkg -i "${debs[@]}"
  for package in "${packages[@]}"; do
    dpkg -L "$package" >"$scratch/$package.list"
    check "every file $package lists is in place" \
      bash -c 'while read -r f; do [ -e "$f" ] || { echo "missing: $f"; exit 1; }; done <"$1"' \
      _ "$scratch/$package.list"
  done

  # A person who never built anything: a fresh home, no variable of ours, only system folders.
  home=$scratch/home
  mkdir -p "$home/Documents/Letters"
  person=(env -i "HOME=$home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8" "USER=${USER:-root}")
  version=$(sed -n 's/^project(Vantorel VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
  check "vantorel-desktop --version says $version" \
    bash -c '[ "$("$@" /usr/bin/vantorel-desktop --version)" = "vantorel-desktop '"$version"'" ]' \
    _ "${person[@]}"
  check "the manual page is there for man" "${person[@]}" man -w vantorel-desktop
  "${person[@]}" vantorel-desktop --print "$home/Documents" >"$scratch/print.out" 2>&1 || true
  check "the plug-in loads from the system-wide folder" \
    grep -q "^Loaded plug-in com.quobrin.vantorel (/usr/lib/.*/vantorel/Contextual Menu Items/Vantorel.plugin)" \
    "$scratch/print.out"
  check "its item is in the contextual menu" grep -q '^"Vantorel\\0"' "$scratch/print.out"

  # The session bus starts the menu service from the installed service file, and it answers
  # for a folder with the plug-in's item.
  bus=$("${person[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
  read -r address bus_pid <<<"$bus"
  on_bus=("${person[@]}" "DBUS_SESSION_BUS_ADDRESS=$address")
  check "the session bus starts org.vantorel.Menus" \
    "${on_bus[@]}" gdbus call --session --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.StartServiceByName \
    org.vantorel.Menus 0
  # One connection asks for the menu and reads it: the service lets a client's menus go when
  # the client leaves the bus.
  "${on_bus[@]}" /usr/bin/python3 - "$home/Documents" >"$scratch/labels.out" 2>&1 <<'EOF' || true
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
def call(path, interface, method, args, reply):
    return bus.call_sync("org.vantorel.Menus", path, interface, method, args,
                         GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000).unpack()
(menu,) = call("/org/vantorel/Menus", "org.vantorel.Menus", "Open",
               GLib.Variant("(aayuuu)", ([list(sys.argv[1].encode())], 0, 2, 300)), "(o)")
_, layout = call(menu, "com.canonical.dbusmenu", "GetLayout",
                 GLib.Variant("(iias)", (0, 1, [])), "(u(ia{sv}av))")
for _, properties, _ in layout[2]:
    print(properties.get("label", ""))
EOF
  check "the session bus's menu service gives the plug-in's item" \
    bash -c 'grep -q "^Vantorel" "$1" || { cat "$1"; exit 1; }' _ "$scratch/labels.out"
  kill "$bus_pid" 2>/dev/null || true

  # Thunar, Nautilus (GTK 4) and Dolphin (Qt) started fresh on a screen and a session bus of
  # the test's own, each loading the package's extension from its own folder: the plug-in's item
  # in the right-click menu, and a document chosen from its submenu opens. The screen tests of
  # the extensions do it, told to use what is installed; ./test.sh builds them first.
  tests=""
  for build in build/debug build/release; do
    if [ -x "$build/tests/test_hosts_thunar" ] && [ -x "$build/tests/test_hosts_file_managers" ]; then
      tests=$PWD/$build/tests
      break
    fi
  done
  screen_test() {  # screen_test PROGRAM TEST: passes only when the test ran and passed
    env VANTOREL_TEST_INSTALLED=1 "$tests/$1" --gtest_filter="$2" >"$scratch/screen.out" 2>&1 &&
      grep -q "^\[  PASSED  \] 1 test" "$scratch/screen.out" || { tail -30 "$scratch/screen.out"; return 1; }
  }
  if [ -n "$tests" ]; then
    for test in Thunar.FolderMenuHasThePluginsSubmenuInCatalogOrder Thunar.ChoosingADocumentOpensIt; do
      check "$test, with the package's extension" screen_test test_hosts_thunar "$test"
    done
    for manager in Nautilus Dolphin; do
      for test in TheItemIsInTheMenusOfAFolderAFileAndTheBackground ChoosingADocumentFromTheSubmenuOpensIt; do
        check "$manager: $test, with the package's extension" \
          screen_test test_hosts_file_managers "FileManagers/Extension.$test/$manager"
      done
    done
  else
    echo "skipped: the file managers on a screen (no test programs built; ./test.sh builds them)"
  fi

  check "dpkg removes them" dpkg -r "${packages[@]}"
  for package in "${packages[@]}"; do
    check "nothing $package installed is left" \
      bash -c 'while read -r f; do
                 [ -d "$f" ] && [ ! -L "$f" ] && continue   # folders others share stay
                 if [ -e "$f" ] || [ -L "$f" ]; then echo "left: $f"; exit 1; fi
               done <"$1"' _ "$scratch/$package.list"
  done
  check "the program's own folders are gone" \
    bash -c '! ls -d /usr/lib/*/vantorel /usr/share/doc/*vantorel 2>/dev/null'
  check "the program is gone from PATH" bash -c '! command -v vantorel-desktop'

  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: dpkg in a mount namespace needs root"
  exit 0
fi

build=build/package
cmake --preset package -DVANTOREL_WERROR="${CI:+ON}" >/dev/null
cmake --build --preset package
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/*.deb)
ls -l "${debs[@]}"
lintian --fail-on error,warning "${debs[@]}"
echo "lintian: no errors, no warnings"

scratch=$(mktemp -d /tmp/vantorel-packages-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
unshare --mount --propagation private "$0" --inside "$scratch" "${debs[@]/#/$PWD/}"
