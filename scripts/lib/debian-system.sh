# Fresh Debian systems made with debootstrap, for the scripts that try the tree on one (sourced,
# needs root). The package mirror is this machine's own, from its apt configuration.

# debian_mirrors: sets mirror and security_mirror to the URIs this machine's apt takes its own
# release and its security updates from.
debian_mirrors() {
  local codename uri suite
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mirror= security_mirror=
  while read -r uri suite; do
    case "$suite" in
      "$codename") mirror=${mirror:-${uri%/}} ;;
      "$codename-security") security_mirror=${security_mirror:-${uri%/}} ;;
    esac
  done < <(apt-get indextargets --format '$(REPO_URI) $(CODENAME)' 'Created-By: Packages')
  [[ -n $mirror ]] || { echo "no Debian mirror for $codename in this machine's apt configuration" >&2; return 1; }
}

# make_debian_system RELEASE DIR LOG: a minimal RELEASE with git, sudo and the certificates, the
# package sources a normal installation has, and no services started from inside it.
make_debian_system() {
  local release=$1 dir=$2 log=$3
  debootstrap --variant=minbase --include=git,sudo,ca-certificates "$release" "$dir" "$mirror" >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; return 1; }
  {
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    [[ -z $security_mirror ]] || echo "deb $security_mirror $release-security main"
  } >"$dir/etc/apt/sources.list"
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod +x "$dir/usr/sbin/policy-rc.d"
}

# cached_debian_system RELEASE CACHE: sets system to the folder in CACHE holding a fresh RELEASE,
# made again when it is older than a week (while it is made, in $building: release that one when
# interrupted). Runs at the same time share it (a lock on the cache).
cached_debian_system() {
  local release=$1 cache=$2 lock
  system="$cache/$release"
  mkdir -p "$cache"
  exec {lock}>"$cache/$release.lock"
  flock "$lock"
  if [[ ! -f "$system/.made" ]] || [[ -n $(find "$system/.made" -mtime +6) ]]; then
    echo "debootstrap of Debian $release from $mirror into $system" >&2
    building="$system.new"
    release_system "$building"
    rm -rf --one-file-system "$system"
    make_debian_system "$release" "$building" "$cache/$release.log"
    touch "$building/.made"
    mv "$building" "$system"
    building=
  fi
  exec {lock}>&-
}

# mount_system ROOT: the kernel's file systems, the machine's devices and a private /run.
mount_system() {
  local root=$1
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t tmpfs tmpfs "$root/run"
}

# interruptible COMMAND...: runs COMMAND so that a signal ends the caller's wait at once (bash runs a
# trap only once a foreground command is done); the caller's clean-up stops what runs inside.
interruptible() {
  "$@" &
  wait $!
}

mounted_below() { findmnt -rn -o TARGET | awk -v root="$1/" 'index($0, root) == 1'; }

# running_in ROOT: the processes whose root folder is ROOT or a folder inside it.
running_in() {
  local link target
  for link in /proc/[0-9]*/root; do
    target=$(readlink "$link" 2>/dev/null) || continue
    [[ $target == "$1" || $target == "$1"/* ]] && { link=${link#/proc/}; echo "${link%/root}"; }
  done
  return 0
}

# release_system ROOT [keep]: stops what still runs inside ROOT (or in a system inside it),
# unmounts everything below it, deepest first, and removes it, never through a mount.
release_system() {
  local root=$1 keep=${2:-0} pids tries
  [[ -e $root ]] || return 0
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(running_in "$root")
    [[ -n $pids ]] || break
    kill -9 $pids 2>/dev/null || true
    sleep 0.5
  done
  mounted_below "$root" | sort -r | while read -r target; do umount "$target" || true; done
  if [[ -n $(mounted_below "$root") ]]; then
    echo "still mounted, $root left in place:" >&2
    mounted_below "$root" >&2
    return 1
  fi
  ((keep)) || rm -rf --one-file-system "$root"
}
