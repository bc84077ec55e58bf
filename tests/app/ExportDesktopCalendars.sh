#!/usr/bin/env bash
# `--calendar desktop` against a real Evolution Data Server on the private session bus it runs in: the
# personal calendar holds FIXTURE, so each day's picture must be the one drawn from the file itself, on a
# day with events and on one without (which must still end, not wait). Nothing of the settings is written.
# Usage: scripts/desktop-session -- ExportDesktopCalendars.sh PALLIMAR FIXTURE
set -euo pipefail
pallimar=$1 fixture=$2
command -v /usr/libexec/evolution-calendar-factory >/dev/null ||
  { echo "PALLIMAR_TEST_SKIP: evolution-data-server is not installed"; exit 0; }
mkdir -p "$XDG_DATA_HOME/evolution/calendar/system"
cp "$fixture" "$XDG_DATA_HOME/evolution/calendar/system/calendar.ics"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Warsaw
for day in 2026-12-16 2026-12-17 2026-12-20; do
  "$pallimar" --export "$day" "$work/desktop.png" --calendar desktop --text "Ship the release"
  "$pallimar" --export "$day" "$work/file.png" --calendar "$fixture" --text "Ship the release"
  cmp -s "$work/desktop.png" "$work/file.png" || { echo "$day: the desktop's calendar drew other events"; exit 1; }
done
[[ ! -e $XDG_CONFIG_HOME/pallimar/settings.json ]] || { echo "the export wrote the settings"; exit 1; }

# A calendar the user keeps off the wallpaper stays off it; a choice naming a calendar that is gone is
# left as it is (the tray program tidies it, an export writes nothing).
mkdir -p "$XDG_CONFIG_HOME/pallimar"
settings='{"hiddenDesktopCalendars": ["system-calendar", "gone-calendar"]}'
printf '%s' "$settings" >"$XDG_CONFIG_HOME/pallimar/settings.json"
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//check//EN\r\nEND:VCALENDAR\r\n' >"$work/empty.ics"
"$pallimar" --export 2026-12-16 "$work/desktop.png" --calendar desktop --text "Ship the release"
"$pallimar" --export 2026-12-16 "$work/file.png" --calendar "$work/empty.ics" --text "Ship the release"
cmp -s "$work/desktop.png" "$work/file.png" || { echo "a hidden calendar was drawn"; exit 1; }
[[ $(cat "$XDG_CONFIG_HOME/pallimar/settings.json") == "$settings" ]] || { echo "the export changed the settings"; exit 1; }
echo ok
