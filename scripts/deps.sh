#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Silent when
# nothing is missing; asks dpkg first so a second run installs nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  lld  # links the test programs much faster than the default linker
  qt6-base-dev
  libsqlite3-dev sqlite3
  zlib1g-dev libminizip-dev
  libssl-dev openssl
  libcurl4-openssl-dev
  libgtest-dev libgmock-dev
  socat
  fonts-nanum fonts-dejavu-core
  # Independent readers and a writer of Excel workbooks, for the workbook
  # library's cross-checks and its write benchmark.
  python3-xlrd python3-olefile python3-xlwt libreoffice-calc-nogui
  python3-dateutil  # test-only: the repetition-rule oracle compares with rrule
  poppler-utils  # test-only: the print library's PDFs are read with pdfinfo and pdftotext
  # Google Calendar sync: libical to expand repetition rules that end after
  # a count; jq checks request bodies in tests.
  libical-dev jq
  # The Windows editions' Jet files are read with libmdb; the tests and the
  # benchmark compare with mdbtools' own mdb-export.
  mdbtools-dev libmdb3
  mdbtools  # test-only
  valgrind  # test-only: the Jet reading runs under memcheck
  qt6-translations-l10n  # Qt's own dialogs in Korean
  # test-only: tool windows are checked on a private X server under a real
  # window manager, their states read with xprop.
  xvfb openbox x11-utils
  libxcb1-dev  # tray clicks past a modal dialog are read as xcb events; the tray test hosts a tray over xcb
  trayer  # test-only: the tray tests run with a real tray program too
  lxqt-panel  # test-only: and with a StatusNotifierItem panel on a D-Bus session
  # Windows are brought forward on Wayland through xdg-activation, spoken on
  # Qt's own connection (Qt's platform interface and libwayland-client).
  qt6-base-private-dev libwayland-dev wayland-protocols
  qt6-wayland  # the planner runs as a native Wayland client
  sway  # test-only: the Wayland tests run in a headless sway
  # test-only: Hangul is typed through a real input method (ibus-daemon with
  # ibus-hangul on a D-Bus session), keys and clicks sent with xdotool.
  dbus-x11 ibus ibus-hangul xdotool
  # The Debian package (cpack -G DEB): dpkg-shlibdeps finds its dependencies
  # among the ELF files that file(1) picks out.
  dpkg-dev file
  desktop-file-utils  # test-only: the installed menu entry is validated
  # The keyring the secret store reaches through libsecret; test-only: its
  # test runs gnome-keyring on a private bus.
  libsecret-1-0
  libsecret-1-dev  # the keyring program asks the Secret Service through libsecret
  libsecret-tools  # test-only: another program (secret-tool) changes the planner's items
  libglib2.0-dev  # the keyring program watches its bus connection for the keyring's prompts
  gnome-keyring  # test-only
  # test-only: the claim's tests run on a btrfs loop file system too, made
  # with mkfs.btrfs.
  btrfs-progs
  # test-only: and through a FUSE view of the data folder, where flocks do
  # not cross.
  bindfs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "Missing packages (run as root): apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
