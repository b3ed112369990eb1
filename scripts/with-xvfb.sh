#!/usr/bin/env bash
# Runs a command against a private X server: starts Xvfb (screen 1280x800x24, or
# $XVFB_SCREEN) on a free display, exports DISPLAY, runs the command, stops the
# server and exits with the command's status. Used to run the editor tests headless.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

workdir=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# -displayfd makes Xvfb pick the first free display number itself and write it
# only once the server accepts connections, so there is no race with another
# server starting at the same time and nothing to poll but this file. With
# -noreset the server does not restart whenever its last client leaves, which
# would refuse the next test's connection while it does.
: >"$workdir/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${XVFB_SCREEN:-1280x800x24}" \
  3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!

# The number is complete once its line ends.
started() { [[ $(wc -l <"$workdir/display") -ge 1 ]]; }
for ((tries = 0; tries < 100; tries++)); do
  if started; then break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "$0: Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! started; then
  echo "$0: Xvfb gave no display number within 10 s" >&2
  exit 1
fi

export DISPLAY=":$(cat "$workdir/display")"
status=0
"$@" || status=$?
exit "$status"
