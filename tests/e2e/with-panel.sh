#!/usr/bin/env bash
# Inside a desktop session (scripts/desktop-session --x=xvfb --xfce): starts an XFCE panel whose only
# plugin is the notification area, waits until it accepts tray items, runs the command, stops the panel.
set -euo pipefail
[[ -n "${DISPLAY:-}" && -n "${PALLIMAR_TEST_SESSION:-}" ]] || { echo "with-panel: no desktop session" >&2; exit 2; }

channel_dir="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$channel_dir"
cat >"$channel_dir/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML

timeout 600 xfce4-panel --disable-wm-check >"$PALLIMAR_TEST_SESSION/panel.log" 2>&1 &
panel=$!
trap 'kill "$panel" 2>/dev/null || true; wait "$panel" 2>/dev/null || true' EXIT

# A program started before the panel's watcher exists falls back to an XEmbed icon elsewhere.
watcher_up() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}
deadline=$((SECONDS + 30))
until watcher_up; do
  ((SECONDS < deadline)) || { echo "with-panel: the panel never offered a tray" >&2; exit 1; }
  sleep 0.05
done

# What an XFCE session tells its programs.
export XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_TYPE=x11
set +e
"$@"
status=$?
set -e
exit "$status"
