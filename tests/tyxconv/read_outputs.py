"""Reads tyxconv's WAV and CSV outputs with readers that are not ours.

  read_outputs.py wav FILE   -> "rate dtype channels frames", then one sample a line, frame by frame
  read_outputs.py csv FILE   -> "columns rows", the header, then the largest |dB - 20 log10 |Re + i Im||
                                and |deg - atan2(Im, Re)| over every channel and row
"""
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


{"wav": wav, "csv": table}[sys.argv[1]](sys.argv[2])
