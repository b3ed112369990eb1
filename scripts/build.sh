#!/usr/bin/env bash
# Builds one configuration into build/<name>: release (default), address
# (address + undefined sanitizers), thread (thread sanitizer) or core (release
# without the editor, so without wxWidgets, GTK 3 and AGG) or windows (the
# Windows DLL with its editor, our host and their tests, cross-built with
# MinGW-w64; it first builds wxWidgets for Windows unless it is cached).
set -euo pipefail
cd "$(dirname "$0")/.."

name=${1:-release}
case "$name" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  address|thread) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMESH_SANITIZER="$name" -DBRINMESH_BUILD_BENCH=OFF) ;;
  core) options=(-DCMAKE_BUILD_TYPE=Release -DBRINMESH_WITH_EDITOR=OFF -DBRINMESH_BUILD_BENCH=OFF) ;;
  windows) options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBRINMESH_BUILD_BENCH=OFF
    -DwxWidgets_CONFIG_EXECUTABLE="$(bash scripts/build-wxmsw.sh | tail -1)/bin/wx-config") ;;
  *) echo "usage: $0 [release|address|thread|core|windows]" >&2; exit 2 ;;
esac

cmake -S . -B "build/$name" "${options[@]}" >/dev/null
cmake --build "build/$name" -j "$(nproc)"
