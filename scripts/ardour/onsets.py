"""Finds note onsets in the routing check's renderings and prints the delays.

usage: onsets.py LEFT.wav [RIGHT.wav]
One stereo WAV (left: control track, right: Receive track) or two mono ones.
An onset is the first sample whose magnitude reaches THRESHOLD after at least
QUIET samples below it. Prints "heard=R control=C delays=d1,d2,..." (R and
C onsets on the Receive and control tracks), where delay k is the Receive
track's k-th onset minus the control track's k-th, in samples: with the same
synth on both tracks its own latency cancels out. No delays ("-") when R != C.
"""
import array
import sys

THRESHOLD = 0.05
QUIET = 2000


def channels(path):
    """The channels of a 16-bit PCM or 32-bit float WAV, as floats in [-1, 1]."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    fmt = samples = None
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"),
                   int.from_bytes(body[14:16], "little"))
            if fmt[0] == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
                fmt = (int.from_bytes(body[24:26], "little"),) + fmt[1:]
        elif tag == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no format or no data")
    tag, count, bits = fmt
    if (tag, bits) == (1, 16):
        values, scale = array.array("h"), 1 / 32768
    elif (tag, bits) == (3, 32):
        values, scale = array.array("f"), 1.0
    else:
        sys.exit(f"{path}: format {tag} with {bits}-bit samples; expected 16-bit PCM or 32-bit float")
    values.frombytes(samples[:len(samples) - len(samples) % values.itemsize])
    if sys.byteorder != "little":
        values.byteswap()
    return [[v * scale for v in values[c::count]] for c in range(count)]


def onsets(samples):
    found, quiet = [], QUIET
    for i, s in enumerate(samples):
        if abs(s) >= THRESHOLD:
            if quiet >= QUIET:
                found.append(i)
            quiet = 0
        else:
            quiet += 1
    return found


def main():
    if len(sys.argv) == 2:
        both = channels(sys.argv[1])
        if len(both) != 2:
            sys.exit(f"{sys.argv[1]}: {len(both)} channels, expected 2")
        left, right = both
    elif len(sys.argv) == 3:
        left, right = channels(sys.argv[1])[0], channels(sys.argv[2])[0]
    else:
        sys.exit(__doc__)
    control, received = onsets(left), onsets(right)
    delays = [r - c for c, r in zip(control, received)] if len(control) == len(received) else []
    print(f"heard={len(received)} control={len(control)} delays={','.join(map(str, delays)) or '-'}")


if __name__ == "__main__":
    main()
