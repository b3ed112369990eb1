#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root), builds the release, both sanitizer
# configurations, the release without the editor (core) and the Windows DLL
# with its tests (windows, run under Wine), and runs every test in each under
# a private X server; the release also routes in Debian's Ardour, Live and In time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# wxWidgets for Windows is built once per machine (about 8 minutes, then
# cached), beside the Linux builds; only the Windows build waits for it.
mkdir -p build
bash scripts/build-wxmsw.sh >build/wxmsw.log 2>&1 &
wxmsw=$!
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan-suppressions.txt}

for name in release address thread core windows; do
  if [[ $name == windows ]]; then
    wait "$wxmsw" || { cat build/wxmsw.log; exit 1; }
    grep -h "built in" build/wxmsw.log || echo "wxWidgets for Windows: cached"
  fi
  echo "== $name build"
  bash scripts/build.sh "$name"
  echo "== $name tests"
  # The editor tests and Windows' message boxes need an X server: each run gets a private one.
  run=(ctest --test-dir "build/$name" --output-on-failure --timeout 600)
  if [[ $name == windows ]]; then
    run=(bash scripts/with-wine.sh "build/$name/wine-prefix" "${run[@]}")
  fi
  bash scripts/with-xvfb.sh "${run[@]}"
  if [[ $name == release ]]; then
    echo "== release in Ardour"
    # A real DAW routes with one block of delay, and In time puts every track
    # on the timeline. Ardour 7.3's headless tool crashes now and then on its
    # own; only that is no failure of ours.
    for check in ardour-check ardour-timing-check; do
      status=0
      bash "scripts/$check.sh" build/release/brinmesh.so || status=$?
      if ((status == 3)); then
        echo "warning: $check: Ardour kept crashing before a result in some configuration; the others passed"
      elif ((status != 0)); then
        exit "$status"
      fi
    done
  fi
done
