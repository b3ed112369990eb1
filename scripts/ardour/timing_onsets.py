"""Finds the timing check's note onsets and prints each track's delay against the region.

usage: timing_onsets.py POSITIONS MIX.wav | POSITIONS CONTROL.wav SEND.wav RECEIVE.wav
POSITIONS: the region's note positions in samples, comma-separated. One
three-channel WAV (control, Send track A, Receive track B) or three mono ones.
The control track plays the region straight into the synth, so its k-th onset
is where the synth sounds the k-th note when played on time: A's and B's k-th
onsets minus it are their delays against the region, the synth's own time to
an onset cancelled out. That the control track's onsets all lie the same
distance after the positions shows the region plays its notes where they were
put. Prints "control=C region=R a_heard=NA b_heard=NB a=d1,... b=d1,...":
R is "exact" or, when the distance varies, the distances; no delays ("-") for
a track that sounded another number of notes than the control track.
"""
import sys

from onsets import channels, onsets


def delays(played, control):
    return ",".join(str(p - c) for p, c in zip(played, control)) if len(played) == len(control) else "-"


def main():
    if len(sys.argv) == 3:
        tracks = channels(sys.argv[2])
        if len(tracks) != 3:
            sys.exit(f"{sys.argv[2]}: {len(tracks)} channels, expected 3")
    elif len(sys.argv) == 5:
        tracks = [channels(path)[0] for path in sys.argv[2:]]
    else:
        sys.exit(__doc__)
    positions = [int(p) for p in sys.argv[1].split(",")]
    control, sent, received = (onsets(t) for t in tracks)
    distances = sorted({c - p for c, p in zip(control, positions)})
    region = "exact" if len(control) == len(positions) and len(distances) == 1 else ",".join(map(str, distances)) or "-"
    print(f"control={len(control)} region={region} a_heard={len(sent)} b_heard={len(received)}"
          f" a={delays(sent, control)} b={delays(received, control)}")


if __name__ == "__main__":
    main()
