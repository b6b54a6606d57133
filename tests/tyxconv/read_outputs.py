"""Reads tyxconv's WAV and CSV outputs with readers that are not ours.

  read_outputs.py wav FILE   -> "rate dtype channels frames", then one sample a line, frame by frame
  read_outputs.py csv FILE   -> "columns rows", the header, then the largest |dB - 20 log10 |Re + i Im||
                                and |deg - atan2(Im, Re)| over every channel and row
  read_outputs.py json FILE  -> the loudspeaker parameters of tyxconv --ts --json, one "key value" a line
  read_outputs.py smooth FILE N -> the rows of an FRD file smoothed to 1/N octave here: "Hz dB degrees"
                                (the power mean over the rows of f 2^(-1/2N) ... f 2^(1/2N), phase kept)
"""
import json
import csv
import math
import sys

import numpy as np
from scipy.io import wavfile


def wav(name):
    rate, data = wavfile.read(name)
    data = np.atleast_2d(data.T).T  # frames x channels
    print(rate, data.dtype, data.shape[1], data.shape[0])
    for row in data:
        for v in row:
            print(repr(float(v)))


def table(name):
    with open(name, newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    print(len(header), len(body))
    print(",".join(header))
    ddb = ddeg = 0.0
    for r in body:
        v = [float(x) for x in r]
        for c in range(1, len(v), 4):
            re, im, db, deg = v[c:c + 4]
            ddb = max(ddb, abs(db - 20 * math.log10(math.hypot(re, im))))
            ddeg = max(ddeg, abs(deg - math.degrees(math.atan2(im, re))))
    print(ddb, ddeg)


def params(name):
    with open(name) as f:
        d = json.load(f)
    for k, v in d.items():
        print(k, v)


def smooth(name, n):
    rows = np.array([[float(x) for x in l.split()] for l in open(name) if not l.startswith("*")])
    f, db, deg = rows[:, 0], rows[:, 1], rows[:, 2]
    p = 10 ** (db / 10)
    e = 2 ** (1 / (2 * float(n)))
    for i in range(len(f)):
        band = (f >= f[i] / e) & (f <= f[i] * e)
        print("%.4f %.6f %.4f" % (f[i], 10 * np.log10(p[band].mean()), deg[i]))


if sys.argv[1] == "smooth":
    smooth(sys.argv[2], sys.argv[3])
else:
    {"wav": wav, "csv": table, "json": params}[sys.argv[1]](sys.argv[2])
