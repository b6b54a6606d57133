#!/usr/bin/python3
"""Reads a picture of the programs beside the instrument as a reader does.

read_picture.py svg FILE: the SVG parsed by an XML parser; one line per
  element: "frame X0 Y0 X1 Y1" (each box's frame), "curve COLOUR N X0 X1 Y0 Y1
  EDGE" (a curve's path: its points, extent, and how many of its segments run
  along a frame's edge), "cell FILL X0 Y0 X1 Y1" (a filled map's rectangle),
  "text COLOUR CONTENT".
read_picture.py pdf FILE: the PDF's text as pdftotext finds it.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"


def points(d):
    return [tuple(map(float, p.split(","))) for p in d[1:].split()]


def svg(path):
    root = ET.parse(path).getroot()
    frames = []
    out = []
    for e in root.iter(NS + "path"):
        if e.get("class") == "frame":
            pts = points(e.get("d"))
            xs = [p[0] for p in pts]
            ys = [p[1] for p in pts]
            frames.append((min(xs), min(ys), max(xs), max(ys)))
            out.append("frame %g %g %g %g" % frames[-1])
    for e in root.iter(NS + "path"):
        if e.get("class") != "curve":
            continue
        pts = points(e.get("d"))
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        edge = 0
        for a, b in zip(pts, pts[1:]):
            for x0, y0, x1, y1 in frames:
                if (abs(a[1] - y0) < 0.01 and abs(b[1] - y0) < 0.01) or (abs(a[1] - y1) < 0.01 and abs(b[1] - y1) < 0.01):
                    edge += 1
        out.append("curve %s %d %g %g %g %g %d" % (e.get("stroke"), len(pts), min(xs), max(xs), min(ys), max(ys), edge))
    for e in root.iter(NS + "rect"):
        if e.get("class") == "cell":
            x, y, w, h = (float(e.get(k)) for k in ("x", "y", "width", "height"))
            out.append("cell %s %g %g %g %g" % (e.get("fill"), x, y, x + w, y + h))
    for e in root.iter(NS + "text"):
        out.append("text %s %s" % (e.get("fill"), e.text or ""))
    print("\n".join(out))


def pdf(path):
    print(subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout)


if __name__ == "__main__":
    {"svg": svg, "pdf": pdf}[sys.argv[1]](sys.argv[2])
