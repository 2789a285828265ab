#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prepares the private Wine prefix in the build folder once (no crash dialog,
# so a crash fails its test instead of hanging it; Wine's own fonts, so title
# bars and dialogs draw as on Windows) and a private ja_JP.UTF-8 locale for
# the code-page-932 tests, without touching the system's locales.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
export WINEPREFIX=$build/wineprefix
wine="$root/scripts/wine-run.sh"

mkdir -p "$build"
if [ ! -f "$WINEPREFIX/.quillvane-ready" ]; then
    echo "wine-setup: creating $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # The first start writes the prefix in the background; let it finish.
    wineserver -w
    "$wine" reg query 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog 2>/dev/null | grep -q 0x0 \
        || { echo "wine-setup: the prefix could not be set up" >&2; exit 1; }
    touch "$WINEPREFIX/.quillvane-ready"
fi
# Without a window manager (Xvfb) Wine waits two seconds for every managed
# window it hides, such as each dialog that ends; unmanaged ones hide at once.
if [ ! -f "$WINEPREFIX/.quillvane-unmanaged" ]; then
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    touch "$WINEPREFIX/.quillvane-unmanaged"
fi
# This prefix does not find Wine's own fonts (package fonts-wine) by itself:
# without Marlett the caption buttons show as letters, without Tahoma dialogs
# take another face.
wine_fonts=/usr/share/wine/fonts
if [ ! -f "$WINEPREFIX/.quillvane-fonts" ]; then
    [ -f "$wine_fonts/marlett.ttf" ] \
        || { echo "wine-setup: Wine's fonts are missing from $wine_fonts (package fonts-wine)" >&2; exit 1; }
    cp "$wine_fonts"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    touch "$WINEPREFIX/.quillvane-fonts"
fi
wineserver -w

locale_dir=$build/locale
if [ ! -f "$locale_dir/ja_JP.UTF-8/LC_CTYPE" ]; then
    echo "wine-setup: building the ja_JP.UTF-8 locale in $locale_dir"
    mkdir -p "$locale_dir"
    # localedef reports harmless warnings with a nonzero status; the result decides.
    localedef -i ja_JP -f UTF-8 "$locale_dir/ja_JP.UTF-8" >/dev/null 2>&1 || true
    [ -f "$locale_dir/ja_JP.UTF-8/LC_CTYPE" ] \
        || { echo "wine-setup: localedef could not build ja_JP.UTF-8" >&2; exit 1; }
fi
