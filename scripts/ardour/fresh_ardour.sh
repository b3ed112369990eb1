# shellcheck shell=bash
# Sourced by the Ardour checks (scripts/ardour-check.sh,
# scripts/ardour-timing-check.sh) with their arguments: an Ardour 7 of the
# check's own, with Brinmesh and the synth in it and scanned, and the way to
# run a session script in it. Leaves the shell in the repository's top, with
# check (the script's name, for its messages), plugin, here (this folder),
# period, synth and work set; the check sets log, failed and ardour_crashed.
# shellcheck disable=SC2034,SC2154

check=$(basename "$0" .sh)
plugin=${1:-$(dirname "$0")/../build/release/brinmesh.so}
[[ -f $plugin ]] || { echo "$check: no plug-in at $plugin (build it first)" >&2; exit 2; }
plugin=$(realpath "$plugin")
cd "$(dirname "$0")/.." || exit
here=$PWD/scripts/ardour

period=${BRINMESH_ARDOUR_PERIOD:-1024}
# Nekobi (from Debian's DPF plug-ins) answers a note the same way whatever the
# block and the offset, to the sample, so its onsets give exact delays.
synth_file=/usr/lib/vst/Nekobi-vst.so
synth=LXVST:Nekobi

bash scripts/install-missing.sh ardour dpf-plugins-vst python3

work=$(mktemp -d "/tmp/brinmesh-$check.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
# Ardour keeps its plug-in cache and settings in the XDG folders: a fresh set
# per run, and a HOME of its own so that no plug-in installed for the user is seen.
export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config LXVST_PATH=$work/vst
mkdir -p "$HOME" "$LXVST_PATH" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
# The note player plays the routing check's notes, and the one note the timing
# check records its region from.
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
    echo "$check: Ardour's scanner cannot load $so" >&2
    exit 1
  fi
done

# The last value of KEY=value the session script printed to $log.
value() { sed -n "s/^$1=//p" "$log" | tail -n 1; }
# The distinct numbers of a comma-separated list, in order.
distinct() { tr ',' '\n' <<<"$1" | sort -un | paste -sd, -; }
# Whether Ardour died of a signal: 137 is timeout's KILL of an Ardour that
# hung, which is no crash.
crashed() { ((status > 128 && status != 137)); }

# usage: run_session NAME THREADS SCRIPT SESSION_FOLDER ARGUMENT...
# Runs the session script in ardour7-lua on THREADS process threads, with the
# session folder and the other arguments, into $log; its exit status in
# $status. NAME names the configuration in messages.
run_session() {
  local name=$1 threads=$2 script=$3 session=$4 attempt
  shift 3
  # Ardour 7.3 run by ardour7-lua now and then corrupts its heap around an
  # export and aborts, mostly while closing the session after it (about one
  # export in five, on one thread or several, with no Brinmesh in the session
  # as well: two instances of the synth are enough), rarely during it.
  # Exporting without Ardour's loudness analysis made the latter rarer still.
  # A run that crashed before its result is run again, three times at most.
  for attempt in 1 2 3 4; do
    rm -rf "$session"
    status=0
    # ARDOUR_CONCURRENCY stands for the number of cores: Ardour never runs more
    # process threads than it, and this machine may have fewer than four. In a
    # subshell, so that the shell's notice of a crash goes to the log too;
    # line-buffered, so that the log keeps all that was printed before one.
    (ARDOUR_CONCURRENCY=$threads timeout -k 10 60 stdbuf -oL ardour7-lua "$script" "$@" </dev/null; exit $?) >"$log" 2>&1 || status=$?
    if crashed && [[ $(value result) != ok ]]; then
      echo "$check: $name: Ardour crashed (exit status $status) before its result, attempt $attempt" >&2
      continue
    fi
    break
  done
}

# What Ardour said when it rendered nothing: its errors, or else the end of its log.
show_no_render() {
  echo "$check: $1: Ardour did not render (exit status $status):" >&2
  grep -E "Error|ERROR|FATAL|timed out" "$log" >&2 || tail -n 20 "$log" >&2
}

# From the check's failed and ardour_crashed: a fault of Brinmesh or of the
# check (1) outweighs Ardour crashing alone (3).
exit_with_verdict() {
  if ((failed)); then exit 1; fi
  if ((ardour_crashed)); then exit 3; fi
  exit 0
}
