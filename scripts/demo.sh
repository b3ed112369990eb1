#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root), builds Brinmesh, shows what a host
# learns about it, plays the demo MIDI through a Send instance to its Receive
# instances, and installs the plug-in where Linux hosts look for it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

build=build/release
"$build/host/brinmesh-host" info "$build/brinmesh.so"
echo
mkdir -p "$build/route"
"$build/host/brinmesh-host" route --out-dir "$build/route" "$build/brinmesh.so" data/demo.mid
echo "(each instance's MIDI output is in $build/route)"

mkdir -p "$HOME/.vst"
cp "$build/brinmesh.so" "$HOME/.vst/"
echo "installed $HOME/.vst/brinmesh.so"
