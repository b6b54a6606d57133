#!/usr/bin/python3
"""Runs two tyrax binaries on the same random key scripts and reports every
difference in what they leave: exit status, standard output and error, the
trace, the screenshots and every file written in the working directory.

    tests/compare/compare_binaries.py OLD_TYRAX NEW_TYRAX [--runs N] [--seed S]

Each run gets a fresh directory, a fixed clock (SOURCE_DATE_EPOCH), a display
and a back end (the loop, or the device model with a few devices) drawn from
the seed, and a script of menu keys, answers and pictures. Exit status 0 when
all runs agree.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

DISPLAYS = ["vga", "ega", "cga", "herc", "orda", "orb640", "tech"]
DEVICES = ["gain=0.5;lp=2000,0.707", "zload=6,0.5,40,3,0.5;rseries=10", "gain=1;hp=100,0.707",
           "gain=0.8;delay=0.5"]
# Pieces a script is made of: menu letters of every menu, answers to the
# questions (numbers, names, yes and no), and the named keys.
LETTERS = "abcdefghijklmnopqrstuvwxyz"
ANSWERS = ["10<Enter>", "0.5<Enter>", "1000<Enter>", "y", "n", "Y", "N", "<Enter>", "d1<Enter>",
           "-3<Enter>", "20000<Enter>", "x", "dat1<Enter>", "abc.sav<Enter>", "2<Enter>"]
NAMED = ["<Esc>", "<Enter>", "<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>",
         "<PgDn>", "<F1>", "<F2>", "<F5>", "<Tab>", "<BS>", "<Idle 40>"]
# Known ways into the measurements and the views, so that short scripts reach them.
ROUTES = ["mf", "mfptw<Enter><Idle 400>", "mfpi10<Enter>", "mfpe", "mfpg", "mfpo", "mfpn", "mfpt", "mfptw<Idle 400>",
          "mfpte", "ptd", "mt", "mn<Idle 30>", "md", "mi", "ads<Esc>", "adr<Esc>", "adb<Esc>",
          "afg<Esc>", "afi<Esc>", "afa<Esc>", "kss1<Enter>", "kr", "kw", "kd",
          # a/d mode set in the menus inside a view, then its picture again
          "md<Idle 100>1000<Enter><Idle 100>0<Enter><Esc>adb<Esc>r<Idle 100>0<Enter>",
          "mfptw<Enter><Idle 400><Esc>ads<Esc>r<Enter><Idle 400>", "mfpe<Esc>ads<Esc>r"]


def script(rng):
    parts = [" "]
    shot = 0
    for _ in range(rng.randint(5, 60)):
        r = rng.random()
        if r < 0.25:
            parts.append(rng.choice(ROUTES))
        elif r < 0.6:
            parts.append(rng.choice(LETTERS))
        elif r < 0.75:
            parts.append(rng.choice(ANSWERS))
        elif r < 0.92:
            parts.append(rng.choice(NAMED))
        else:
            shot += 1
            parts.append("<Shot s%d>" % shot)
    if rng.random() < 0.7:
        parts.append("<Esc><Esc><Esc>q")
    return "".join(parts)


def run(binary, keys, env_extra, where):
    os.makedirs(where)
    shots = os.path.join(where, "shots")
    os.makedirs(shots)
    with open(os.path.join(where, "keys.txt"), "w") as f:
        f.write(keys)
    env = {"PATH": "/usr/bin:/bin", "HOME": where, "TMP": where, "SHELL": "/bin/true",
           "TYRAX_UI": "headless", "TYRAX_KEYS": "keys.txt", "TYRAX_SHOTS": "shots",
           "TYRAX_TRACE": "trace.txt", "SOURCE_DATE_EPOCH": "1700000000"}
    env.update(env_extra)
    try:
        p = subprocess.run([binary], cwd=where, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=120)
        status, out, err = p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        status, out, err = "timeout", b"", b""
    files = {}
    for root, _, names in os.walk(where):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, where)] = f.read()
    return status, out, err, files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    old, new = os.path.abspath(a.old), os.path.abspath(a.new)
    rng = random.Random(a.seed)
    bad = 0
    statuses = {}
    top = tempfile.mkdtemp(prefix="tyrax-compare-")
    try:
        for i in range(a.runs):
            keys = script(rng)
            env = {"ESI": rng.choice(DISPLAYS)}
            if rng.random() < 0.5:
                env["TYRAX_ADC"] = "model"
                env["TYRAX_DUT"] = rng.choice(DEVICES)
            else:
                env["TYRAX_ADC"] = "loop"
            r_old = run(old, keys, env, os.path.join(top, "%d-old" % i))
            r_new = run(new, keys, env, os.path.join(top, "%d-new" % i))
            statuses[r_old[0]] = statuses.get(r_old[0], 0) + 1
            diffs = []
            for what, x, y in (("status", r_old[0], r_new[0]), ("stdout", r_old[1], r_new[1]),
                               ("stderr", r_old[2], r_new[2])):
                if x != y:
                    diffs.append(what)
            for name in sorted(set(r_old[3]) | set(r_new[3])):
                if r_old[3].get(name) != r_new[3].get(name):
                    diffs.append(name)
            if diffs:
                bad += 1
                print("run %d differs (%s) in: %s" % (i, env, ", ".join(diffs)))
                print("  keys: %s" % keys)
            shutil.rmtree(os.path.join(top, "%d-old" % i))
            shutil.rmtree(os.path.join(top, "%d-new" % i))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("%d runs, %d differ; exit statuses of the old binary: %s" %
          (a.runs, bad, ", ".join("%s: %d" % (k, v) for k, v in sorted(statuses.items(), key=str))))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
