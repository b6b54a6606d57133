"""scipy's half of bench/room_bench.cpp: the response DIR/x.f64 through the
sections of every band in DIR/sos.txt (one band a line, six numbers a
section) with scipy.signal.sosfilt, timed pass by pass over all the bands.

  room_bench.py DIR RUNS   -> RUNS lines, seconds per pass
"""
import sys
import time

import numpy as np
from scipy.signal import sosfilt

d, runs = sys.argv[1], int(sys.argv[2])
x = np.fromfile(d + "/x.f64", dtype=np.float64)
bank = [np.array(line.split(), dtype=np.float64).reshape(-1, 6) for line in open(d + "/sos.txt") if line.strip()]
for sos in bank[:2]:
    sosfilt(sos, x)  # warm up
for _ in range(runs):
    t0 = time.perf_counter()
    for sos in bank:
        y = sosfilt(sos, x)
    print("%.9f" % (time.perf_counter() - t0), flush=True)
