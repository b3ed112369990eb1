#!/usr/bin/env bash
# Runs a command (ctest of the windows build, say) with a Wine server kept
# running for it in the given prefix: with-wine.sh <prefix> <command> [arguments].
# Otherwise each Windows program would start Wine's server and services anew,
# several seconds apiece.
set -euo pipefail

export WINEPREFIX=$1
shift
# The server and the services it starts get no standard streams of the caller's.
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
status=0
"$@" || status=$?
/usr/lib/wine/wineserver -k 2>/dev/null || true
exit "$status"
