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
plugin=${1:-$(dirname "$0")/../build/release/brinmesh.so}
[[ -f $plugin ]] || { echo "ardour-check: no plug-in at $plugin (build it first)" >&2; exit 2; }
plugin=$(realpath "$plugin")
cd "$(dirname "$0")/.."
here=$PWD/scripts/ardour

period=${BRINMESH_ARDOUR_PERIOD:-1024}
send_port=3
receive_port=${BRINMESH_ARDOUR_RECEIVE_PORT:-$send_port}
# Nekobi (from Debian's DPF plug-ins) answers a note the same way whatever the
# block and the offset, to the sample, so its onsets give exact delays.
synth_file=/usr/lib/vst/Nekobi-vst.so
synth=LXVST:Nekobi

bash scripts/install-missing.sh ardour dpf-plugins-vst python3

work=$(mktemp -d /tmp/brinmesh-ardour.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
# Ardour keeps its plug-in cache and settings in the XDG folders: a fresh set
# per run, and a HOME of its own so that no plug-in installed for the user is seen.
export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config LXVST_PATH=$work/vst
mkdir -p "$HOME" "$LXVST_PATH" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp "$here/check_notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp "$here/check.preset" "$XDG_CONFIG_HOME/ardour7/export/brinmesh-check.preset"
cp "$plugin" "$LXVST_PATH/brinmesh.so"
cp "$synth_file" "$LXVST_PATH/"
# Ardour trusts a cached scan only when the cache file is newer than the
# plug-in, to the second: copies made this second would be scanned as stale.
touch -d '2001-01-01' "$LXVST_PATH"/*.so
for so in "$LXVST_PATH"/*.so; do
  if ! LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst-scanner -f "$so" >"$work/scan.log" 2>&1 ||
    ! grep -q "Found Plugin" "$work/scan.log"; then
    cat "$work/scan.log" >&2
    echo "ardour-check: Ardour's scanner cannot load $so" >&2
    exit 1
  fi
done

value() { sed -n "s/^$1=//p" "$log" | tail -n 1; }
row() { rows+=("$(printf '%-20s %6s %7s %7s %7s  %s' "$@")"); }

failed=0
ardour_crashed=0
rows=()
for threads in 1 2 4; do
  for mode in realtime export; do
    [[ $threads == 1 ]] && name="$mode, 1 thread" || name="$mode, $threads threads"
    session=$work/session-$mode-$threads
    log=$work/$mode-$threads.log
    # Ardour 7.3 run by ardour7-lua now and then corrupts its heap around an
    # export and aborts, mostly while closing the session after it (about one
    # export in five, on one thread or several, with no Brinmesh in the session
    # as well: two instances of the synth are enough), rarely during it. Exporting without
    # Ardour's loudness analysis made the latter rarer still. A run that
    # crashed before its result is run again, three times at most.
    for attempt in 1 2 3 4; do
      rm -rf "$session"
      status=0
      # ARDOUR_CONCURRENCY stands for the number of cores: Ardour never runs more
      # process threads than it, and this machine may have fewer than four. In a
      # subshell, so that the shell's notice of a crash goes to the log too;
      # line-buffered, so that the log keeps all that was printed before one.
      (ARDOUR_CONCURRENCY=$threads timeout -k 10 60 stdbuf -oL ardour7-lua "$here/check.lua" "$session" "$mode" "$threads" \
        "$period" "$send_port" "$receive_port" "$synth" </dev/null; exit $?) >"$log" 2>&1 || status=$?
      if ((status > 128 && status != 137)) && [[ $(value result) != ok ]]; then
        echo "ardour-check: $name: Ardour crashed (exit status $status) before its result, attempt $attempt" >&2
        continue
      fi
      break
    done
    if [[ $(value result) != ok ]]; then
      echo "ardour-check: $name: Ardour did not render (exit status $status):" >&2
      grep -E "Error|ERROR|FATAL|timed out" "$log" >&2 || tail -n 20 "$log" >&2
      if ((status > 128 && status != 137)); then
        row "$name" "$period" - - - "Ardour crashed at every attempt"
        ardour_crashed=1
      else
        row "$name" "$period" - - - "no render"
        failed=1
      fi
      continue
    fi
    if ((status != 0)); then
      echo "ardour-check: $name: note: Ardour crashed after giving its result (exit status $status)," \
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
      echo "ardour-check: $name: $analysis" >&2
      row "$name" "$got_period" - - - "no analysis"
      failed=1
      continue
    fi
    heard=${BASH_REMATCH[1]} control=${BASH_REMATCH[2]} delays=${BASH_REMATCH[3]}
    delay=$(tr ',' '\n' <<<"$delays" | sort -un | paste -sd, -)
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
if ((failed)); then exit 1; fi
if ((ardour_crashed)); then exit 3; fi
exit 0
