#!/usr/bin/env bash
# Runs a Windows program of ours under Wine: run-under-wine.sh <prefix> <program.exe> [arguments].
# The build's own Wine prefix is made on first use. Wine's server and its
# services outlive the program that started them, holding the standard streams
# they inherited: run from a pipe (ctest, test discovery), the caller would
# wait for them. So the program writes to a file, which is then passed on.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML engine and no desktop menu entries: nothing of ours needs
# them, and Wine would offer to download the engines.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
/usr/lib/wine/wine64 "$@" </dev/null >"$output" 2>&1 || status=$?
cat "$output"
exit "$status"
