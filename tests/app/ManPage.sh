#!/usr/bin/env bash
# The generated man page formats without a single groff warning and names every id the help names.
# Usage: ManPage.sh PALLIMAR.1
set -euo pipefail
page=$1
command -v groff >/dev/null || { echo "groff missing"; exit 77; }
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[[ -z $warnings ]] || { echo "$warnings"; exit 1; }
text=$(groff -man -Tutf8 -P-c -P-b -P-u "$page" 2>/dev/null)
for id in vivid light dark colorful seasonal sage sand lavender ocean rose graphite retro-olive \
    retro-orange retro-yellow retro-ochre retro-turquoise retro-petrol; do
    grep -qE "^ +$id( |$)" <<<"$text" || { echo "$id missing"; exit 1; }
done
for option in --size --text --calendar --language --highlight; do
    grep -qE "^ +$option " <<<"$text" || { echo "$option missing"; exit 1; }
done
grep -q "pallimar --version" <<<"$text" || { echo "--version missing"; exit 1; }
for section in SYNOPSIS DESCRIPTION "EXPORT OPTIONS" APPEARANCES PALETTES "EXIT STATUS" FILES; do
    grep -q "^$section" <<<"$text" || { echo "section $section missing"; exit 1; }
done
echo ok
