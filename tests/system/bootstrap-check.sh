#!/usr/bin/env bash
# scripts/bootstrap beside another package manager. dpkg's database is a private one (DPKG_ADMINDIR,
# read by the real dpkg-query) and apt's folders are private too (APT_CONFIG); apt-get and dpkg are
# stand-ins that record their calls and, like the real ones, refuse to work while another process
# holds the lock they take. The other package manager is a process holding that lock for real.
# Usage: bootstrap-check.sh BOOTSTRAP
set -euo pipefail
bootstrap=$1
command -v python3 >/dev/null || { echo "python3 missing"; exit 77; }

root=$(mktemp -d)
holder=
cleanup() {
  [[ -z $holder ]] || kill "$holder" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/bin" "$root/dpkg/info" "$root/dpkg/updates" "$root/lists" "$root/archives"
touch "$root/dpkg/lock-frontend" "$root/dpkg/lock" "$root/lists/lock" "$root/archives/lock"
cat >"$root/apt.conf" <<EOF
Dir::State::lists "$root/lists/";
Dir::Cache::archives "$root/archives/";
EOF
events=$root/events

# A lock as dpkg and apt take it (fcntl); "try" fails at once where another process holds it, "hold"
# keeps it SECONDS, then marks the fixture package installed (as the other manager's run would), says
# "released" in the events and ends.
cat >"$root/lock.py" <<'EOF'
import fcntl, sys, time
mode, path = sys.argv[1], sys.argv[2]
with open(path, "w") as lock:
    try:
        fcntl.lockf(lock, fcntl.LOCK_EX | (fcntl.LOCK_NB if mode == "try" else 0))
    except OSError:
        sys.exit(1)
    if mode == "hold":
        seconds, status, events = float(sys.argv[3]), sys.argv[4], sys.argv[5]
        print("held", flush=True)
        time.sleep(seconds)
        with open(status) as f:
            text = f.read()
        with open(status, "w") as f:
            f.write(text.replace("half-configured", "installed"))
        with open(events, "a") as f:
            f.write("released\n")
EOF
cat >"$root/bin/dpkg" <<EOF
#!/usr/bin/env bash
python3 "$root/lock.py" try "$root/dpkg/lock-frontend" || { echo "dpkg: error: dpkg frontend lock was locked by another process" >&2; exit 2; }
echo "dpkg \$*" >>"$events"
sed -i 's/half-configured/installed/' "$root/dpkg/status"
EOF
cat >"$root/bin/apt-get" <<EOF
#!/usr/bin/env bash
if [[ " \$* " == *" update "* ]]; then
  python3 "$root/lock.py" try "$root/lists/lock" || { echo "E: Could not get lock $root/lists/lock" >&2; exit 100; }
  echo "apt-get update" >>"$events"
else
  echo "apt-get install" >>"$events"
fi
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$root/bin/sudo" # for a run that is not root's
chmod +x "$root/bin/"*

# fixture STATUS: the private database knows one package, in that state.
fixture() {
  cat >"$root/dpkg/status" <<EOF
Package: pallimar-fixture
Status: install ok $1
Maintainer: Nobody <nobody@example.invalid>
Architecture: all
Version: 1.0
Description: a package of this test's own

EOF
}

# hold LOCK SECONDS: another package manager holds LOCK for that long, from now.
hold() {
  python3 "$root/lock.py" hold "$1" "$2" "$root/dpkg/status" "$events" >"$root/holder.out" &
  holder=$!
  for _ in $(seq 100); do grep -q held "$root/holder.out" && return; sleep 0.05; done
  echo "the lock holder did not start"; exit 1
}

# check NAME EXPECTED-EVENTS EXPECTED-OUTPUT: runs bootstrap and compares what happened.
check() {
  local status=0
  : >"$events"
  env PATH="$root/bin:$PATH" DPKG_ADMINDIR="$root/dpkg" APT_CONFIG="$root/apt.conf" \
    "$bootstrap" 2>"$root/out" || status=$?
  wait 2>/dev/null || true
  holder=
  if [[ $status -ne 0 || $(<"$events") != "$2" ]] || ! grep -q "$3" "$root/out"; then
    echo "$1: status $status; what happened:"; cat "$events"; echo "what it said:"; cat "$root/out"
    exit 1
  fi
}

# Another package manager is installing the fixture right now: it is half-configured only because that
# run is not over. bootstrap waits for it, repairs nothing, and installs once it is done.
fixture half-configured
hold "$root/dpkg/lock-frontend" 3
check "while another manager installs" $'released\napt-get update\napt-get install' \
  "waiting for another package manager to finish: python[0-9.]* (PID [0-9]*)"

# An installation interrupted for real: nobody holds the lock, so dpkg finishes it first.
fixture half-configured
check "after an interrupted installation" $'dpkg --configure -a\napt-get update\napt-get install' \
  "finishing an earlier, interrupted installation"

# Another package manager is updating apt's lists: the update waits for it.
fixture installed
hold "$root/lists/lock" 2
check "while another manager updates" $'released\napt-get update\napt-get install' \
  "waiting for another package manager to finish"
echo "bootstrap waits for other package managers"
