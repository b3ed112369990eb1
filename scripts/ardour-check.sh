#!/usr/bin/env bash
# Measures Brinmesh's routing delay in a real DAW: Debian's Ardour 7, headless on
# its Dummy backend, on 1, 2 and 4 process threads, rolling in real time and
# exporting. Every configuration must give exactly one block of delay, no note lost.
#
# usage: scripts/ardour-check.sh [path/to/brinmesh.so]   (default build/release/brinmesh.so)
# Exit status: 0 all well, 1 a delay or a note wrong (or the check broken),
# 2 no plug-in, 3 only that Ardour itself kept crashing before a result.
# BRINMESH_ARDOUR_PERIOD sets the Dummy backend's period (default 1024);
# BRINMESH_ARDOUR_RECEIVE_PORT puts the Receive instance on another port than
# the Send instance's 3 (nothing must then arrive: the check fails).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=ardour/fresh_ardour.sh
source "$(dirname "$0")/ardour/fresh_ardour.sh" "$@"

send_port=3
receive_port=${BRINMESH_ARDOUR_RECEIVE_PORT:-$send_port}

row() { rows+=("$(printf '%-20s %6s %7s %7s %7s  %s' "$@")"); }

failed=0
ardour_crashed=0
rows=()
for threads in 1 2 4; do
  for mode in realtime export; do
    [[ $threads == 1 ]] && name="$mode, 1 thread" || name="$mode, $threads threads"
    session=$work/session-$mode-$threads
    log=$work/$mode-$threads.log
    run_session "$name" "$threads" "$here/check.lua" "$session" "$mode" "$threads" \
      "$period" "$send_port" "$receive_port" "$synth"
    if [[ $(value result) != ok ]]; then
      show_no_render "$name"
      if crashed; then
        row "$name" "$period" - - - "Ardour crashed at every attempt"
        ardour_crashed=1
      else
        row "$name" "$period" - - - "no render"
        failed=1
      fi
      continue
    fi
    if ((status != 0)); then
      echo "$check: $name: note: Ardour crashed after giving its result (exit status $status)," \
        "as Ardour 7.3 at times does after an export, with no Brinmesh in the session as well" >&2
    fi
    got_period=$(value period)
    expected=$(value notes)
    if [[ $mode == realtime ]]; then
      capture=$(value captured)
      wavs=("$session"/interchange/*/audiofiles/*"$capture"*%L.wav "$session"/interchange/*/audiofiles/*"$capture"*%R.wav)
    else
      wavs=("$(value wav)")
    fi
    analysis=$(python3 "$here/onsets.py" "${wavs[@]}" 2>&1) || true
    if ! [[ $analysis =~ ^heard=([0-9]+)\ control=([0-9]+)\ delays=(.*)$ ]]; then
      echo "$check: $name: $analysis" >&2
      row "$name" "$got_period" - - - "no analysis"
      failed=1
      continue
    fi
    heard=${BASH_REMATCH[1]} control=${BASH_REMATCH[2]} delays=${BASH_REMATCH[3]}
    delay=$(distinct "$delays")
    verdict=ok
    if ((control != expected)); then
      verdict="the control track sounded $control of $expected notes: the check itself is broken"
    elif ((heard != expected)); then
      verdict="notes lost or doubled"
    elif [[ $delay != "$got_period" ]]; then
      verdict="not one block: $delays"
    fi
    [[ $verdict == ok ]] || failed=1
    blocks=-
    if [[ $delay =~ ^-?[0-9]+$ ]]; then
      blocks=$(awk -v d="$delay" -v p="$got_period" 'BEGIN { printf "%.2f", d / p }')
    fi
    row "$name" "$got_period" "$delay" "$blocks" "$heard/$expected" "$verdict"
  done
done

echo "Brinmesh in Ardour $(dpkg-query -W -f='${Version}' ardour), Dummy backend; Send on port $send_port, Receive on port $receive_port; synth ${synth#*:}"
rows=("$(printf '%-20s %6s %7s %7s %7s  %s' configuration period delay blocks notes result)" "${rows[@]}")
printf '%s\n' "${rows[@]}"
exit_with_verdict
