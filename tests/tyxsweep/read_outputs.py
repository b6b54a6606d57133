"""Reads tyxsweep's WAV and CSV outputs with readers that are not ours.

  read_outputs.py wav FILE   -> "rate dtype channels frames argmax value largest_other"
  read_outputs.py csv FILE   -> "columns rows", the header, the empty cells of each column,
                                then the largest |thd - 100 sqrt(sum 10^(hk/10))| over the rows
"""
import csv
import math
import sys

import numpy as np
from scipy.io import wavfile


def wav(name):
    rate, data = wavfile.read(name)
    channels = 1 if data.ndim == 1 else data.shape[1]
    a = np.abs(data.astype(np.float64))
    k = int(np.argmax(a))
    rest = np.delete(a, k)
    print(rate, data.dtype, channels, data.shape[0], k, repr(float(data[k])), repr(float(rest.max())))


def table(name):
    with open(name, newline="") as f:
        # lines that start with '#' are comments (the run's marks), as numpy.loadtxt reads them
        rows = [r for r in csv.reader(f) if not (r and r[0].startswith("#"))]
    header, body = rows[0], rows[1:]
    print(len(header), len(body))
    print(",".join(header))
    print(" ".join(str(sum(1 for r in body if r[i] == "")) for i in range(len(header))))
    worst = 0.0
    for r in body:
        if r[-1] == "":
            continue
        s = sum(10 ** (float(v) / 10) for v in r[3:-1] if v != "")
        worst = max(worst, abs(float(r[-1]) - 100 * math.sqrt(s)) / float(r[-1]))
    print(repr(worst))


if __name__ == "__main__":
    {"wav": wav, "csv": table}[sys.argv[1]](sys.argv[2])
