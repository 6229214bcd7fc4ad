# Sourced by the scripts that run Windows programs under Wine: wine_session FOLDER [DISPLAY] makes
# a throw-away Wine prefix in FOLDER/wineprefix (once, kept for later runs), sets a quiet
# environment, headless unless an X display is given, and starts one Wine server for the rest of
# the calling script.

wine_session() {
    local tool
    for tool in wine wineboot wineserver; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$tool is missing (scripts/install-deps.sh installs it)" >&2
            return 1
        fi
    done
    export WINEPREFIX="$1/wineprefix"
    export WINEARCH=win64
    export WINEDEBUG=-all
    # No offer to install .NET or the browser engine, no menu entries in the user's home, no
    # other window system, a known code page.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export HOME="${HOME:-$1}"
    export DISPLAY="${2:-}"
    export WAYLAND_DISPLAY=
    export LC_ALL=C.UTF-8 LANG=C.UTF-8

    # A prefix left half-made by a broken run is made again. Wine wants it to belong to the user
    # running it.
    local ready="$WINEPREFIX/.dorvane-ready"
    if [ ! -f "$ready" ] || [ ! -O "$WINEPREFIX" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        echo "== preparing the Wine prefix ($WINEPREFIX)"
        wineboot -i </dev/null >/dev/null 2>&1
        wineserver -w
        touch "$ready"
    fi

    # Windows' font folder with the faces Windows programs ask for by name (Arial, Times New
    # Roman, Courier New: Debian's metric-compatible faces renamed) and the faces the Linux tests
    # use. Qt's offscreen platform reads this folder alone.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ ! -f "$fonts/arial.ttf" ]; then
        mkdir -p "$fonts"
        "$(dirname "${BASH_SOURCE[0]}")/windows-fonts.py" /usr/share/fonts/truetype/liberation2 "$fonts"
        ln -sf /usr/share/fonts/truetype/liberation2/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf "$fonts/"
    fi

    # One Wine server for the whole run, so no program pays for starting it; stopped on every
    # way out.
    wineserver -p 2>/dev/null || true # one may be left from an interrupted run
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineboot </dev/null >/dev/null 2>&1
}
