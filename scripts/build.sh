#!/usr/bin/env bash
# Builds one configuration into build/<name>: release (default), address
# (address + undefined sanitizers), thread (thread sanitizer) or core (release
# without the editor, so without wxWidgets, GTK 3 and AGG).
set -euo pipefail
cd "$(dirname "$0")/.."

name=${1:-release}
case "$name" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  address|thread) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMESH_SANITIZER="$name" -DBRINMESH_BUILD_BENCH=OFF) ;;
  core) options=(-DCMAKE_BUILD_TYPE=Release -DBRINMESH_WITH_EDITOR=OFF -DBRINMESH_BUILD_BENCH=OFF) ;;
  *) echo "usage: $0 [release|address|thread|core]" >&2; exit 2 ;;
esac

cmake -S . -B "build/$name" "${options[@]}" >/dev/null
cmake --build "build/$name" -j "$(nproc)"
