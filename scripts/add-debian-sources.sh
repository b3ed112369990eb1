#!/usr/bin/env bash
# Gives apt Debian's source packages (as root): a deb-src entry for each deb
# entry of the machine's Debian source list, with the same URIs, suites,
# components and key, then updates the package lists.
set -euo pipefail

list=/etc/apt/sources.list.d/brinmesh-deb-src.sources
: >"$list.new"
for sources in /etc/apt/sources.list.d/*.sources; do
  [[ $sources == "$list" ]] && continue
  # Stanzas of Debian's own archives only; each copied with its type changed.
  awk -v RS= -v ORS='\n\n' '/URIs:[^\n]*debian/ && /Types:[^\n]*deb([ \n]|$)/ {
    sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$sources" >>"$list.new"
done
if [[ -f /etc/apt/sources.list ]]; then
  lines=$(sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list)
  if [[ -n $lines ]]; then
    printf '%s\n' "$lines" >"${list%.sources}.list"
  fi
fi
mv "$list.new" "$list"
timeout 600 apt-get update -q >/dev/null
