"""An independent reader of the program's files, for the end-to-end tests.

  read_data_files.py data FILE       the data file in either form, checked
                                     against its layout, as one JSON object
  read_data_files.py compare A B     two data files of one measurement: the
                                     largest difference of their values, in
                                     units of the fifth digit of each value
  read_data_files.py mat MAT DATA    the MAT-file loaded by scipy, its matrix
                                     compared with the inverse transforms
                                     (numpy) of the spectra in the binary DATA

Layout errors end with status 1 and a message on stderr.
"""
import json
import struct
import sys

import numpy as np


def fail(msg):
    sys.stderr.write(msg + "\n")
    sys.exit(1)


def narrays(mode):
    return 2 if mode == 3 else 1


def read_binary(b):
    mode, nfft, volt, navg, iclk, tcor = struct.unpack_from("<hhfhhf", b, 0)
    k = narrays(mode)
    if len(b) != 91 + 4 * k * (nfft + 2):
        fail("binary length %d for mode %d nfft %d" % (len(b), mode, nfft))
    arrays = [list(struct.unpack_from("<%df" % (nfft + 2), b, 16 + 4 * j * (nfft + 2))) for j in range(k)]
    title = b[16 + 4 * k * (nfft + 2):].decode("latin-1")
    return dict(form="binary", mode=mode, nfft=nfft, volt=volt, navg=navg, iclk=iclk, tcor=tcor,
                arrays=arrays, title=title)


def e125(field):
    # sign, "0.", five digits, E, exponent sign, two digits
    if len(field) != 12 or field[1:3] != "0." or field[8] != "E" or field[9] not in "+-":
        fail("not an E12.5 field: %r" % field)
    if field[0] not in " -":
        fail("sign position: %r" % field)
    return float(field)


def read_ascii(b):
    text = b.decode("latin-1")
    if not text.endswith("\r\n"):
        fail("the last line has no CR LF")
    lines = text[:-2].split("\r\n")
    if "\n" in "".join(lines):
        fail("a line ended without CR")
    if len(lines[0]) != 2 or ord(lines[0][1]) != 1:
        fail("first line %r" % lines[0])
    mode = ord(lines[0][0])
    h = lines[1]
    if len(h) != 42:
        fail("header of %d columns" % len(h))
    nfft, navg, iclk = int(h[0:6]), int(h[18:24]), int(h[24:30])
    volt, tcor = e125(h[6:18]), e125(h[30:42])
    k = narrays(mode)
    if len(lines) != 2 + k * (nfft + 2) + 1:
        fail("%d lines for mode %d nfft %d" % (len(lines), mode, nfft))
    values = [e125(l) for l in lines[2:-1]]
    arrays = [values[j * (nfft + 2):(j + 1) * (nfft + 2)] for j in range(k)]
    if len(lines[-1]) != 75:
        fail("title of %d characters" % len(lines[-1]))
    return dict(form="ascii", mode=mode, nfft=nfft, volt=volt, navg=navg, iclk=iclk, tcor=tcor,
                arrays=arrays, title=lines[-1])


def read_data(path):
    b = open(path, "rb").read()
    marker = struct.unpack_from("<H", b, 0)[0] & 0x0100
    return read_ascii(b) if marker else read_binary(b)


def main():
    if sys.argv[1] == "data":
        print(json.dumps(read_data(sys.argv[2])))
    elif sys.argv[1] == "compare":
        a, b = read_data(sys.argv[2]), read_data(sys.argv[3])
        worst = 0.0
        for x, y in zip(sum(a["arrays"], []), sum(b["arrays"], [])):
            unit = 1e-5 * 10 ** (np.floor(np.log10(abs(x))) + 1) if x != 0 else 1e-40
            worst = max(worst, abs(x - y) / unit)
        same = all(a[k] == b[k] for k in ("mode", "nfft", "navg", "iclk", "title"))
        print(json.dumps(dict(worst=worst, same_header=same, count=len(sum(a["arrays"], [])))))
    elif sys.argv[1] == "mat":
        import scipy.io
        name = sys.argv[2]
        m = scipy.io.loadmat(name)
        keys = [k for k in m if not k.startswith("__")]
        d = read_data(sys.argv[3])
        nfft = d["nfft"]
        recs = []
        for a in d["arrays"]:
            z = np.array(a[0::2]) + 1j * np.array(a[1::2])
            recs.append(np.fft.irfft(z, nfft))
        ref = np.vstack(recs)
        mat = m[keys[0]]
        err = float(np.max(np.abs(mat - ref))) if mat.shape == ref.shape else -1.0
        print(json.dumps(dict(name=keys[0], shape=list(mat.shape), dtype=str(mat.dtype), err=err,
                              peak=float(np.max(np.abs(ref))), first=[float(x) for x in mat[:, :2].ravel()])))


main()
