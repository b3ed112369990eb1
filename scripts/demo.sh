#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root), builds Brinmesh, installs it where
# Linux hosts look for it and shows what a host learns about it. Then, with an
# X display, it shows three instances' editors while the demo MIDI plays
# through them (a Send instance on port 3 and two receivers); without one, it
# plays the demo through the routing scenario on four threads in a shuffled
# order and prints a table per instance and each receiver's delays.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

build=build/release
cmake --install "$build" --prefix "$HOME/.vst"
# From here on the installed copy, as a host would load it.
plugin="$HOME/.vst/brinmesh.so"
echo
"$build/host/brinmesh-host" info "$plugin"
echo
if [[ -n ${DISPLAY:-} ]]; then
  echo "showing the editors; close the window to end"
  "$build/host/brinmesh-host" editor "$plugin" data/demo.mid
else
  mkdir -p "$build/route"
  # Four process threads and a new order every cycle, as a multi-core DAW runs
  # its tracks: each receiver still hears every note exactly one block later.
  "$build/host/brinmesh-host" route --threads 4 --shuffle --out-dir "$build/route" "$plugin" data/demo.mid
  echo "(each instance's MIDI output is in $build/route)"
fi
