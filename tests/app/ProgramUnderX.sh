#!/usr/bin/env bash
# The whole program under a private X server with no supported desktop and no session bus: shortly
# after start it has written one wallpaper per screen into a private folder, and a second copy exits
# at once, told by the lock file that one runs (with a bus it would ask the running copy instead).
# A lock file left behind that nobody holds does not stand in the first copy's way.
# With "no-randr", the server offers no RandR outputs (like Xnest or some VNC servers): its one X
# screen still gets a wallpaper.
# Usage: ProgramUnderX.sh PALLIMAR BUNDLE-ID [no-randr]
set -euo pipefail
program=$1
id=$2
xvfb_options=() screen_name=screen
if [[ ${3:-} == no-randr ]]; then
    xvfb_options=(-extension RANDR) screen_name='%3A[0-9]+%2E0'
fi
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }

root=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/home" "$root/run"
chmod 700 "$root/run"
printf '\377garbage\n' >"$root/run/$id.lock"
chmod 000 "$root/run/$id.lock"

exec 3>"$root/display"
timeout 120 Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset "${xvfb_options[@]}" 2>"$root/xvfb.log" &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [[ -s $root/display ]] && break; sleep 0.1; done
display=:$(head -n1 "$root/display")

run() {
    env -i PATH=/usr/bin:/bin HOME="$root/home" XDG_RUNTIME_DIR="$root/run" \
        XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share" \
        XDG_CACHE_HOME="$root/home/.cache" DISPLAY="$display" XDG_CURRENT_DESKTOP=Nothing-Known \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-bus" \
        LANGUAGE=en LC_ALL=C.UTF-8 TZ=UTC "$@"
}
run timeout 100 "$program" >"$root/out.log" 2>&1 &
pids+=($!)

folder=$root/home/.local/share/Orvelle
for _ in $(seq 600); do
    compgen -G "$folder/ekran-*.png" >/dev/null && break
    sleep 0.1
done
files=("$folder"/ekran-*.png)
[[ -f ${files[0]} ]] || { echo "no wallpaper written"; cat "$root/out.log"; exit 1; }
sleep 2 # a second file would be a fault; give one the chance to appear
files=("$folder"/ekran-*.png)
[[ ${#files[@]} -eq 1 ]] || { echo "expected one wallpaper, found ${#files[@]}"; exit 1; }
[[ ${files[0]} =~ /ekran-${screen_name}-[0-9a-f]{64}\.png$ ]] || { echo "unexpected name ${files[0]}"; exit 1; }
[[ $(stat -c %a "$folder") == 700 && $(stat -c %a "${files[0]}") == 600 ]] || { echo "not private"; exit 1; }
[[ $(head -c 8 "${files[0]}" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || { echo "not a PNG"; exit 1; }

status=0
run timeout 10 "$program" >"$root/second.log" 2>&1 || status=$?
[[ $status -eq 1 ]] || { echo "second copy: status $status"; cat "$root/second.log"; exit 1; }
grep -q "already running" "$root/second.log" || { echo "second copy said:"; cat "$root/second.log"; exit 1; }
echo "ok: ${files[0]##*/}"
