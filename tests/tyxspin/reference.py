"""The directivity curves of a folder of NAME_H<deg>.frd / NAME_V<deg>.frd
computed here with numpy alone, as an independent check of tyxspin's: the
files on their own shared grid or, when the grids differ, on a log grid of
96 points per octave over the range all cover (dB interpolated linearly in
log frequency); energy averages over the angle sets, the sound power as the
weighted mean of the 70 responses.

  reference.py DIR  -> CSV rows: frequency_hz and the twelve curves, as tyxspin orders them
"""
import glob
import os
import re
import sys

import numpy as np

W = {0: 0.000604486, 10: 0.004730189, 20: 0.008955027, 30: 0.012387354, 40: 0.014989611,
     50: 0.016868154, 60: 0.018165962, 70: 0.019006744, 80: 0.019477787, 90: 0.019629373}


def weight(deg):
    a = abs(deg)
    return W[180 - a if a > 90 else a]


def read(path):
    rows = []
    for line in open(path):
        s = line.strip()
        if not s or s[0] in '*#"':
            continue
        rows.append([float(x) for x in s.replace(',', ' ').split()[:2]])
    return np.array(rows)


files = {}
for p in glob.glob(os.path.join(sys.argv[1], '*.frd')):
    m = re.match(r'.*_([HV])(-?\d+)\.frd$', os.path.basename(p))
    files[(m.group(1), int(m.group(2)))] = read(p)
for d in (0, 180):
    if ('H', d) not in files:
        files[('H', d)] = files[('V', d)]
    files[('V', d)] = files[('H', d)]

grids = [r[:, 0] for r in files.values()]
if all(len(g) == len(grids[0]) and np.array_equal(g, grids[0]) for g in grids):
    f = grids[0]
else:
    lo = max(g[0] for g in grids)
    hi = min(g[-1] for g in grids)
    n = int(np.floor(np.log2(hi / lo) * 96 + 1e-9)) + 1
    f = lo * 2.0 ** (np.arange(n) / 96.0)
    f = f[f <= hi * (1 + 1e-12)]

p2 = {k: 10 ** (np.interp(np.log(f), np.log(r[:, 0]), r[:, 1]) / 10) for k, r in files.items()}


def avg(keys):
    return np.mean([p2[k] for k in keys], axis=0)


def db(x):
    return 10 * np.log10(x)


lw_k = [('H', 0), ('H', 10), ('H', -10), ('H', 20), ('H', -20), ('H', 30), ('H', -30), ('V', 10), ('V', -10)]
floor_k = [('V', -20), ('V', -30), ('V', -40)]
ceil_k = [('V', 40), ('V', 50), ('V', 60)]
front_k = [('H', 0), ('H', 10), ('H', -10), ('H', 20), ('H', -20), ('H', 30), ('H', -30)]
side_k = [('H', s * a) for a in (40, 50, 60, 70, 80) for s in (1, -1)]
rear_k = [('H', 90), ('H', -90), ('H', 180)]
all70 = [('H', d) for d in range(-170, 190, 10)] + [('V', d) for d in range(-170, 180, 10) if d != 0]
lw = avg(lw_k)
er = avg(floor_k + ceil_k + front_k + side_k + rear_k)
sp = sum(weight(k[1]) * p2[k] for k in all70) / sum(weight(k[1]) for k in all70)
cols = [db(p2[('H', 0)]), db(lw), db(er), db(sp), db(0.12 * lw + 0.44 * er + 0.44 * sp), db(lw) - db(er),
        db(lw) - db(sp), db(avg(floor_k)), db(avg(ceil_k)), db(avg(front_k)), db(avg(side_k)), db(avg(rear_k))]
for i in range(len(f)):
    print(','.join(['%.10g' % f[i]] + ['%.6f' % c[i] for c in cols]))
