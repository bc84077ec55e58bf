#!/usr/bin/env bash
# Time to the first wallpaper: starts the tray program RUNS times, each in a fresh private home under one
# private X server with no supported desktop (so the wallpaper goes to the root window), and measures how
# long until its first wallpaper file exists, and the program's CPU time (user + system, every thread) at
# that moment. The program waits one second after launching before its first update, so the wall time
# includes that second; on a busy machine read the CPU time.
#
# Usage: bench/tray-first-wallpaper.sh [PALLIMAR_BINARY] [RUNS]   (defaults: build/release/bin/pallimar, 7)
set -euo pipefail
program=$(realpath "${1:-build/release/bin/pallimar}")
runs=${2:-7}
[[ -x $program ]] || { echo "no program at $program" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb missing (scripts/bootstrap installs it)" >&2; exit 2; }

root=$(mktemp -d)
xvfb=""
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

exec 3>"$root/display"
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset 2>"$root/xvfb.log" &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [[ -s $root/display ]] && break; sleep 0.1; done
display=:$(head -n1 "$root/display")
ticks=$(getconf CLK_TCK)

walls=() cpus=()
for run in $(seq "$runs"); do
    home=$root/home$run
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    folder=$home/.local/share/Orvelle
    start=$(date +%s%N)
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" DISPLAY="$display" \
        XDG_CURRENT_DESKTOP=Nothing-Known LANGUAGE=en LC_ALL=C.UTF-8 TZ=UTC "$program" >"$home/out.log" 2>&1 &
    pid=$!
    until compgen -G "$folder/ekran-*.png" >/dev/null; do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended:"; cat "$home/out.log"; exit 1; }
        (($(date +%s%N) - start < 60000000000)) || { echo "no wallpaper within 60 s"; exit 1; }
        sleep 0.005
    done
    wall=$((($(date +%s%N) - start) / 1000000))
    read -r -a stat <"/proc/$pid/stat"
    cpu=$(((stat[13] + stat[14]) * 1000 / ticks))
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    printf 'run %d: first wallpaper after %5d ms wall, %4d ms CPU\n' "$run" "$wall" "$cpu"
    walls+=("$wall") cpus+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
echo "median of $runs: $(median "${walls[@]}") ms wall, $(median "${cpus[@]}") ms CPU (load average $(cut -d' ' -f1 /proc/loadavg))"
