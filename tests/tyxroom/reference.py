"""The room figures of a WAV file computed here with numpy and scipy alone,
as an independent check of tyxroom's: the onset (first sample 20 dB below
the peak), octave bands by scipy's Butterworth band-pass (of the order tyxroom's
filter file names, on the same base-10 band edges), the plain Schroeder integral from the end of the record
(the test's responses have no noise), least-squares lines over the decay
ranges, and the energy ratios.

  reference.py FILE FILTERS BAND...   -> per band: "band edt t20 t30 c50 c80 d50 ts_ms"
  (FILTERS: the name given to tyxroom's --filters, whose FILTERS.BAND.frd give the orders)
"""
import sys

import numpy as np
from scipy.io import wavfile
from scipy.signal import butter, sosfilt


def figures(e, fs):
    sch = np.cumsum(e[::-1])[::-1]
    level = 10 * np.log10(sch / sch[0])
    t = np.arange(len(e)) / fs

    def fit(hi, lo):
        i = np.argmax(level <= hi)
        j = np.argmax(level <= lo)
        b, _ = np.polyfit(t[i:j + 1], level[i:j + 1], 1)
        return -60.0 / b

    def after(tt):
        return sch[int(round(tt * fs))]

    c = lambda tt: 10 * np.log10((sch[0] - after(tt)) / after(tt))
    return [fit(0, -10), fit(-5, -25), fit(-5, -35), c(0.05), c(0.08),
            (sch[0] - after(0.05)) / sch[0], 1000 * np.sum(t * e) / np.sum(e)]


def main():
    fs, x = wavfile.read(sys.argv[1])
    x = x.astype(np.float64)
    if x.ndim > 1:
        x = x[:, 0]
    onset = int(np.argmax(x * x >= 0.01 * np.max(x * x)))
    g = 10 ** 0.3
    for nominal in sys.argv[3:]:
        if nominal == "broadband":
            y = x
        else:
            k = round(np.log(float(nominal) / 1000) / np.log(g))
            fm = 1000 * g ** k
            head = open("%s.%s.frd" % (sys.argv[2], nominal)).readline()
            order = int(head.split("order")[1].split()[0])
            sos = butter(order, [fm / g ** 0.5, fm * g ** 0.5], btype="bandpass", output="sos", fs=fs)
            y = sosfilt(sos, x)
        e = y[onset:] ** 2
        print(nominal, " ".join("%.9g" % v for v in figures(e, fs)))


main()
