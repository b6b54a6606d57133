"""Reads tyxsweep's WAV and CSV outputs with readers that are not ours.

  read_outputs.py wav FILE   -> "rate dtype channels frames argmax value largest_other cue"
                                (cue: the sample of the file's one cue point, read from the
                                RIFF chunks here; -1 without one)
  read_outputs.py csv FILE   -> "columns rows", the header, the nan cells of each column,
                                then the largest |thd - 100 sqrt(sum 10^(hk/10))| over the rows,
                                then the shape numpy.loadtxt reads
  read_outputs.py wavfrd WAV FRD -> the WAV's spectrum (its time 0 at the cue point) at the FRD's
                                frequencies against the FRD: "rows largest_db_diff largest_deg_diff"
"""
import csv
import math
import struct
import sys
import warnings

import numpy as np
from scipy.io import wavfile


def cue_point(name):
    with open(name, "rb") as f:
        b = f.read()
    at = 12
    while at + 8 <= len(b):
        cid, size = b[at:at + 4], struct.unpack("<I", b[at + 4:at + 8])[0]
        if cid == b"cue ":
            count = struct.unpack("<I", b[at + 8:at + 12])[0]
            if count != 1:
                return -2
            return struct.unpack("<I", b[at + 12 + 20:at + 12 + 24])[0]
        at += 8 + size + (size & 1)
    return -1


def read_wav(name):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # scipy says it skips the cue chunk
        return wavfile.read(name)


def wav(name):
    rate, data = read_wav(name)
    channels = 1 if data.ndim == 1 else data.shape[1]
    a = np.abs(data.astype(np.float64))
    k = int(np.argmax(a))
    rest = np.delete(a, k)
    print(rate, data.dtype, channels, data.shape[0], k, repr(float(data[k])), repr(float(rest.max())),
          cue_point(name))


def wavfrd(wname, fname):
    rate, data = read_wav(wname)
    zero = cue_point(wname)
    rows = np.loadtxt(fname, comments="*", ndmin=2)
    t = (np.arange(data.shape[0]) - zero) / rate
    h = np.exp(-2j * np.pi * np.outer(rows[:, 0], t)) @ data.astype(np.float64)
    ddb = np.abs(20 * np.log10(np.abs(h)) - rows[:, 1])
    ddeg = np.abs((np.degrees(np.angle(h)) - rows[:, 2] + 180) % 360 - 180)
    print(rows.shape[0], repr(float(ddb.max())), repr(float(ddeg.max())))


def table(name):
    with open(name, newline="") as f:
        # lines that start with '#' are comments (the run's marks), as numpy.loadtxt reads them
        rows = [r for r in csv.reader(f) if not (r and r[0].startswith("#"))]
    header, body = rows[0], rows[1:]
    print(len(header), len(body))
    print(",".join(header))
    print(" ".join(str(sum(1 for r in body if r[i] == "nan")) for i in range(len(header))))
    worst = 0.0
    for r in body:
        if r[-1] == "nan":
            continue
        s = sum(10 ** (float(v) / 10) for v in r[3:-1] if v != "nan")
        worst = max(worst, abs(float(r[-1]) - 100 * math.sqrt(s)) / float(r[-1]))
    print(repr(worst))
    a = np.loadtxt(name, delimiter=",", skiprows=1, ndmin=2)
    print(a.shape[0], a.shape[1], int(np.isnan(a).sum()))


if __name__ == "__main__":
    {"wav": wav, "csv": table, "wavfrd": wavfrd}[sys.argv[1]](*sys.argv[2:])
