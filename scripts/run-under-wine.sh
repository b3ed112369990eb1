#!/usr/bin/env bash
# Runs a Windows program of ours under Wine: run-under-wine.sh <prefix> <program.exe> [arguments].
# The build's own Wine prefix is made on first use. Wine's server and its
# services outlive the program that started them, holding the standard streams
# they inherited: run from a pipe (ctest, test discovery), the caller would
# wait for them. So the program writes to files, which are then passed on,
# each to its own stream: test discovery reads standard output only.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML engine and no desktop menu entries: nothing of ours needs
# them, and Wine would offer to download the engines.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

# Test discovery in a parallel build may start two programs at once: one
# makes the prefix while the other waits.
if [[ ! -f $prefix/system.reg ]]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [[ -f $prefix/system.reg ]] || /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
  ) 9>"$prefix.lock"
fi

output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
# Now and then (about once in a few hundred starts here) Wine ends a new
# process before its first instruction, with a failure status and not one
# byte written; every program of ours prints something when it really runs,
# so only such a start is tried again.
for attempt in 1 2 3; do
  status=0
  /usr/lib/wine/wine64 "$@" </dev/null >"$output" 2>"$errors" || status=$?
  if ((status == 0)) || [[ -s $output || -s $errors ]]; then
    break
  fi
  echo "run-under-wine.sh: $1 ended with status $status before printing anything (attempt $attempt)" >>"$prefix.failed-starts.log"
done
cat "$output"
cat "$errors" >&2
exit "$status"
