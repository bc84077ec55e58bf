#!/usr/bin/env bash
# scripts/install into a private home: what it installs works from there (launcher, icons, an export),
# installing again changes nothing, and --uninstall leaves the home as it was before, the
# launch-at-login entry gone and files of the user's own beside Pallimar's kept.
# Usage: user-install-check.sh INSTALL BUILD ID
set -euo pipefail
install=$1 build=$2 id=$3
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME=$sandbox/home
unset XDG_CONFIG_HOME XDG_DATA_HOME
# A home that already has a launcher of another program.
mkdir -p "$HOME/.local/share/applications"
touch "$HOME/.local/share/applications/other.desktop"
listing() { (cd "$HOME" && find . | sort); }
listing >"$sandbox/before"

"$install" --build="$build" 2>/dev/null
local=$HOME/.local
launcher=$local/share/applications/$id.desktop
desktop-file-validate "$launcher"
grep -qxF "Exec=\"$local/bin/pallimar\"" "$launcher"
test -s "$local/share/icons/hicolor/scalable/apps/$id.svg"
test -s "$local/share/icons/hicolor/symbolic/apps/$id-symbolic.svg"
test -s "$local/share/man/man1/pallimar.1"
test -s "$local/share/metainfo/$id.metainfo.xml"
test -s "$local/lib/pallimar/pallimar-tray.so"
"$local/bin/pallimar" --export 2026-12-16 "$sandbox/wallpaper.png"
file "$sandbox/wallpaper.png" | grep -q "PNG image data, 2560 x 1600"
rm "$sandbox/wallpaper.png"

listing >"$sandbox/installed"
"$install" --build="$build" 2>/dev/null
listing | diff "$sandbox/installed" -

# "Open at login" as the installed program writes it, and a file of the user's in Pallimar's folder.
mkdir -p "$HOME/.config/autostart"
printf '[Desktop Entry]\nExec="%s"\n' "$local/bin/pallimar" >"$HOME/.config/autostart/$id.desktop"
touch "$local/share/pallimar/GoogleOAuth.json"
"$install" --uninstall 2>"$sandbox/uninstall.log"
grep -q "kept $local/share/pallimar" "$sandbox/uninstall.log"
rm "$local/share/pallimar/GoogleOAuth.json"
"$install" --uninstall 2>/dev/null && { echo "a second uninstall found an installation"; exit 1; }
rmdir "$local/share/pallimar" "$HOME/.config/autostart" "$HOME/.config"
listing | diff "$sandbox/before" -
echo "installed, reinstalled and removed without a trace"
