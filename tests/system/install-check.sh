#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, as a package would, and checks what desktops read from
# it: a valid launcher and metainfo, both icons in the theme, and a working --export, calendars module and
# tray module from the installed copy (which must find them relative to itself, not in the build tree).
set -euo pipefail
build=$1
id=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr
desktop-file-validate "$root/share/applications/$id.desktop"
# No error and no warning, but the one AppStream 1.0 gives for the homepage: the project has no web
# site to name (0.16 knows neither the warning nor a way to lower it).
if ! appstream=$(appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" 2>&1); then
  others=$(grep -E '^[EW]:' <<<"$appstream" | grep -v ': url-homepage-missing$' || true)
  [[ -z $others ]] && grep -q ': url-homepage-missing$' <<<"$appstream" || { echo "$appstream"; exit 1; }
fi
test -s "$root/share/icons/hicolor/scalable/apps/$id.svg"
test -s "$root/share/icons/hicolor/symbolic/apps/$id-symbolic.svg"

export HOME=$dest/home XDG_CONFIG_HOME=$dest/home/.config XDG_DATA_HOME=$dest/home/.local/share
mkdir -p "$HOME"
"$root/bin/pallimar" --export 2026-03-14 "$dest/wallpaper.png" vivid ocean
file "$dest/wallpaper.png" | grep -q "PNG image data, 2560 x 1600"
# An export with events loads the calendars module installed beside the program.
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//check//EN\r\nEND:VCALENDAR\r\n' >"$dest/empty.ics"
"$root/bin/pallimar" --export 2026-03-14 "$dest/events.png" --calendar "$dest/empty.ics" --size 1600x1000
file "$dest/events.png" | grep -q "PNG image data, 1600 x 1000"
# The tray program is a private module the installed program finds beside itself: without a display it
# gets as far as saying so.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/pallimar" 2>"$dest/tray.log" || status=$?
[[ $status -eq 2 ]] && grep -q "no desktop session" "$dest/tray.log" || { cat "$dest/tray.log"; exit 1; }
echo "installed tree is valid and exports"
