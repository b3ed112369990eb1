#!/usr/bin/env bash
# Checks Brinmesh's Timing in a DAW that compensates plug-in latency: Debian's
# Ardour 7, headless on its Dummy backend. A Send track plays a MIDI region
# into Brinmesh (Send, Thru on) and a synth (A); a Receive track's Brinmesh
# plays another instance of the synth (B). Rolling in real time on 1 and 2
# process threads and exporting, each with Timing Live and In time. In time,
# A and B must sound every note exactly where the region has it; Live, A there
# and B exactly one period later. No note may be lost.
#
# usage: scripts/ardour-timing-check.sh [path/to/brinmesh.so]   (default build/release/brinmesh.so)
# Exit status: 0 all well, 1 a delay or a note wrong (or the check broken),
# 2 no plug-in, 3 only that Ardour itself kept crashing before a result.
# BRINMESH_ARDOUR_PERIOD sets the Dummy backend's period (default 1024).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=ardour/fresh_ardour.sh
source "$(dirname "$0")/ardour/fresh_ardour.sh" "$@"

port=3

row() { rows+=("$(printf '%-20s %-8s %6s %7s %7s %7s %8s  %s' "$@")"); }

failed=0
ardour_crashed=0
rows=()
for configuration in "realtime 1" "realtime 2" "export 2"; do
  read -r mode threads <<<"$configuration"
  [[ $threads == 1 ]] && name="$mode, 1 thread" || name="$mode, $threads threads"
  for timing in 0 1; do
    [[ $timing == 0 ]] && timing_name=Live || timing_name="In time"
    session=$work/session-$mode-$threads-$timing
    log=$work/$mode-$threads-$timing.log
    run_session "$name, $timing_name" "$threads" "$here/timing.lua" "$session" "$mode" "$threads" \
      "$period" "$port" "$timing" "$synth"
    if [[ $(value result) != ok ]]; then
      if crashed; then
        row "$name" "$timing_name" "$period" - - - - "Ardour crashed at every attempt"
        ardour_crashed=1
      else
        # The session script's own complaint, without its file and line.
        complaint=$(sed -n 's/^Error: [^:]*:[0-9]*: //p' "$log" | head -n 1)
        show_no_render "$name, $timing_name"
        row "$name" "$timing_name" "$period" - - - - "no render${complaint:+: $complaint}"
        failed=1
      fi
      continue
    fi
    if ((status != 0)); then
      echo "$check: $name, $timing_name: note: Ardour crashed after giving its result (exit status $status)," \
        "as Ardour 7.3 at times does after an export" >&2
    fi
    got_period=$(value period)
    latency=$(value latency)
    positions=$(value positions)
    expected=$(tr ',' '\n' <<<"$positions" | wc -l)
    if [[ $mode == realtime ]]; then
      capture=$(value captured)
      wavs=("$session"/interchange/*/audiofiles/*"$capture"*.wav)
    else
      wavs=("$(value wav)")
    fi
    analysis=$(python3 "$here/timing_onsets.py" "$positions" "${wavs[@]}" 2>&1) || true
    if ! [[ $analysis =~ ^control=([0-9]+)\ region=([^ ]+)\ a_heard=([0-9]+)\ b_heard=([0-9]+)\ a=([^ ]+)\ b=([^ ]+)$ ]]; then
      echo "$check: $name, $timing_name: $analysis" >&2
      row "$name" "$timing_name" "$got_period" "$latency" - - - "no analysis"
      failed=1
      continue
    fi
    control=${BASH_REMATCH[1]} region=${BASH_REMATCH[2]} heard_a=${BASH_REMATCH[3]} heard_b=${BASH_REMATCH[4]}
    delays_a=${BASH_REMATCH[5]} delays_b=${BASH_REMATCH[6]}
    delay_a=$(distinct "$delays_a") delay_b=$(distinct "$delays_b")
    # In time, both on the region; Live, B one period after it.
    [[ $timing == 1 ]] && wanted_b=0 || wanted_b=$got_period
    verdict=ok
    if ((control != expected)); then
      verdict="the control track sounded $control of $expected notes: the check itself is broken"
    elif [[ $region != exact ]]; then
      verdict="the control track's onsets lie $region after the notes: the check itself is broken"
    elif ((heard_a != expected || heard_b != expected)); then
      verdict="notes lost or doubled"
    elif [[ $delay_a != 0 ]]; then
      verdict="A off the region: $delays_a"
    elif [[ $delay_b != "$wanted_b" ]]; then
      verdict="B not $wanted_b after the region: $delays_b"
    fi
    [[ $verdict == ok ]] || failed=1
    row "$name" "$timing_name" "$got_period" "$latency" "$delay_a" "$delay_b" "$heard_a,$heard_b/$expected" "$verdict"
  done
done

echo "Brinmesh in Ardour $(dpkg-query -W -f='${Version}' ardour), Dummy backend; Send and Receive on port $port;" \
  "synth ${synth#*:}; delays in samples against the region's notes"
rows=("$(printf '%-20s %-8s %6s %7s %7s %7s %8s  %s' configuration timing period latency A B notes result)" "${rows[@]}")
printf '%s\n' "${rows[@]}"
exit_with_verdict
