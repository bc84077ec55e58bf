#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, as a package would, and checks what desktops read from
# it: a valid launcher and metainfo and both icons in the theme.
set -euo pipefail
build=$1
id=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr
desktop-file-validate "$root/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml"
test -s "$root/share/icons/hicolor/scalable/apps/$id.svg"
test -s "$root/share/icons/hicolor/symbolic/apps/$id-symbolic.svg"

echo "installed tree is valid"
