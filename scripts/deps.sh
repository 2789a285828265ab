#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what building and testing need on Debian 12: only what is missing,
# without questions.  Works as root or, elsewhere, through sudo.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

# fonts-wine is only recommended by Wine; the prefix takes its fonts from it.
# zip makes the release package and pandoc its HTML guide; unzip is for the
# package's test.
packages=(cmake make g++-mingw-w64-i686 wine wine32:i386 fonts-wine xvfb xauth googletest locales git cppcheck
    zip unzip pandoc)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# wine32 is a 32-bit package: apt offers it only once i386 is a known architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: everything is installed"
    exit 0
fi

echo "deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
echo "deps: done"
