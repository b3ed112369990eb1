#!/usr/bin/env bash
# Builds one configuration into build/<name>: release (default), address
# (address + undefined sanitizers) or thread (thread sanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."

name=${1:-release}
case "$name" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  address|thread) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMESH_SANITIZER="$name" -DBRINMESH_BUILD_BENCH=OFF) ;;
  *) echo "usage: $0 [release|address|thread]" >&2; exit 2 ;;
esac

cmake -S . -B "build/$name" "${options[@]}" >/dev/null
cmake --build "build/$name" -j "$(nproc)"
