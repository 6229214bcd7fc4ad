#!/usr/bin/env bash
# Installs the Debian 12 packages Dorvane needs to build, test and run; does nothing when they
# are all there already.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins qt6-translations-l10n libxcb1-dev
    qt6-image-formats-plugins qt6-svg-dev qt6-wayland libjxl-dev zlib1g-dev
    libbenchmark-dev
    clang libclang-rt-dev
    fonts-liberation2 fonts-dejavu-core
    imagemagick time xvfb xauth x11-utils
    libfontconfig-dev libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas dconf-gsettings-backend
    # the background schemas of Cinnamon and MATE, which their routes are tested against
    cinnamon-desktop-data mate-desktop-common
    # XFCE's settings daemon and a session bus of the tests' own for it
    xfconf libxfconf-0-3 dbus-daemon
    # the icon sizes, the Debian package and the checks of the installed program
    librsvg2-bin file dpkg-dev desktop-file-utils appstream systemd man-db inotify-tools
    g++-mingw-w64-x86-64 wine wine64 fonts-wine
    # the Windows installer and the icon and version resources of dorvane.exe
    nsis icoutils
    # Qt's own SVG tarball where the mirror lacks Debian's; the installer's pages, clicked through
    # for their picture
    curl ca-certificates xdotool
    # the Windows build: faces named as Windows names them, made for its tests
    python3-fonttools
    # iCalendar files: libical to build against and its library at run time; the zone database
    # events with a time are moved with
    libical-dev libical3 tzdata
    # the X server's monitor names, by which XFCE keys each monitor's backdrop
    libxcb-randr0-dev
    # several monitors: xrandr sets the X server's monitors in the tests; feh and a headless sway
    # (grim for its screenshots) are desktops that take one picture per monitor
    x11-xserver-utils feh sway grim
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
