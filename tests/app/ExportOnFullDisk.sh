#!/usr/bin/env bash
# The export into a file system that has no room left reports the system's own reason and leaves no
# file behind. A tiny tmpfs in a private user and mount namespace stands for the full disk.
# Usage: ExportOnFullDisk.sh PALLIMAR
set -euo pipefail
program=$1
unshare --user --map-root-user --mount true 2>/dev/null || { echo "no private mount namespace here"; exit 77; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/disk"
status=0
unshare --user --map-root-user --mount bash -c '
    mount -t tmpfs -o size=64k tmpfs "$1/disk" || exit 77
    env -i PATH=/usr/bin:/bin HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" \
        XDG_DATA_HOME="$1/home/.local/share" LANGUAGE=en LC_ALL=C.UTF-8 TZ=UTC \
        timeout 100 "$2" --export 2026-12-16 "$1/disk/wall.png" 2>"$1/errors"
    echo $? >"$1/status"
    ls -A "$1/disk" >"$1/left"
' bash "$root" "$program" || status=$?
[[ $status -eq 77 ]] && { echo "cannot mount a tmpfs here"; exit 77; }
[[ $(cat "$root/status") -eq 1 ]] || { echo "status $(cat "$root/status")"; cat "$root/errors"; exit 1; }
expected="Could not write $root/disk/wall.png: No space left on device"
[[ $(cat "$root/errors") == "$expected" ]] || { echo "said: $(cat "$root/errors")"; exit 1; }
[[ ! -s $root/left ]] || { echo "left behind: $(cat "$root/left")"; exit 1; }
echo "ok: $expected"
