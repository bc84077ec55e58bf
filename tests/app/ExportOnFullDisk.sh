#!/usr/bin/env bash
# The export into a file system that has no room left reports the system's own reason and leaves no
# file behind; a picture it must overwrite where it is (its folder takes no new files) stays whole. A
# tiny tmpfs in a private user and mount namespace stands for the full disk.
# Usage: ExportOnFullDisk.sh PALLIMAR
set -euo pipefail
program=$1
unshare --user --map-root-user --mount true 2>/dev/null || { echo "no private mount namespace here"; exit 77; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/disk"
head -c 20000 /dev/urandom >"$root/old.png"
status=0
unshare --user --map-root-user --mount bash -c '
    mount -t tmpfs -o size=64k tmpfs "$1/disk" || exit 77
    export_to() {
        # Without capabilities the namespace'\''s root is held to the folders'\'' modes like anyone else.
        env -i PATH=/usr/bin:/bin HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" \
            XDG_DATA_HOME="$1/home/.local/share" LANGUAGE=en LC_ALL=C.UTF-8 TZ=UTC \
            setpriv --inh-caps=-all --bounding-set=-all \
            timeout 100 "$2" --export 2026-12-16 "$1/disk/$3" 2>"$1/errors-$4"
        echo $? >"$1/status-$4"
    }
    export_to "$1" "$2" wall.png new
    ls -A "$1/disk" >"$1/left"
    mkdir "$1/disk/locked"
    cp "$1/old.png" "$1/disk/locked/wall.png"
    chmod 0555 "$1/disk/locked"
    export_to "$1" "$2" locked/wall.png locked
    cmp -s "$1/old.png" "$1/disk/locked/wall.png" && echo whole >"$1/old-picture" || echo cut >"$1/old-picture"
    ls -A "$1/disk/locked" >"$1/left-locked"
' bash "$root" "$program" || status=$?
[[ $status -eq 77 ]] && { echo "cannot mount a tmpfs here"; exit 77; }
for case in new locked; do
  [[ $(cat "$root/status-$case") -eq 1 ]] || { echo "$case: status $(cat "$root/status-$case")"; cat "$root/errors-$case"; exit 1; }
done
expected="Could not write $root/disk/wall.png: No space left on device"
[[ $(cat "$root/errors-new") == "$expected" ]] || { echo "said: $(cat "$root/errors-new")"; exit 1; }
[[ ! -s $root/left ]] || { echo "left behind: $(cat "$root/left")"; exit 1; }
locked="Could not write $root/disk/locked/wall.png: No space left on device"
[[ $(cat "$root/errors-locked") == "$locked" ]] || { echo "said: $(cat "$root/errors-locked")"; exit 1; }
[[ $(cat "$root/old-picture") == whole ]] || { echo "the old picture was cut short"; exit 1; }
[[ $(cat "$root/left-locked") == wall.png ]] || { echo "left behind: $(cat "$root/left-locked")"; exit 1; }
echo "ok: $expected; $locked, the old picture whole"
