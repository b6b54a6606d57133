// Readers of the pictures of the programs beside the instrument, for the
// tests: the PNG's pixels, the SVG as an XML parser reads it.
#pragma once
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pc/video.h"
#include "support.h"

namespace pictures {

namespace fs = std::filesystem;
using support::shell;

// The light theme's first two curve colours.
inline const pc::Rgb kFirst{0x1f, 0x77, 0xb4}, kSecond{0xd6, 0x27, 0x28};

// Pixels within a small distance of colour c (the curves are anti-aliased) in rows y0 ... y1.
inline int near_count(const pc::Image& img, pc::Rgb c, int y0, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(y1, img.height); ++y)
    for (int x = 0; x < img.width; ++x) {
      pc::Rgb p = img.at(x, y);
      n += std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 40;
    }
  return n;
}

// An SVG picture as an XML parser reads it (tests/tyxconv/read_picture.py).
struct Frame {
  double x0, y0, x1, y1;
};
struct SvgCurve {
  std::string colour;
  int n;
  double x0, x1, y0, y1;
  int on_edge;  // segments along a frame's top or bottom
};
struct Cell {
  std::string colour;
  double x0, y0, x1, y1;
};
struct Svg {
  std::vector<Frame> frames;
  std::vector<Cell> cells;  // a filled map's rectangles
  std::vector<SvgCurve> curves;
  std::vector<std::pair<std::string, std::string>> texts;  // colour, text
  // The box (index of its frame) a curve lies in; -1 for none.
  int box_of(const SvgCurve& c) const {
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (c.y0 >= frames[i].y0 - 0.01 && c.y1 <= frames[i].y1 + 0.01 && c.x0 >= frames[i].x0 - 0.01 &&
          c.x1 <= frames[i].x1 + 0.01)
        return static_cast<int>(i);
    return -1;
  }
  // The points of the curves of a colour in box b.
  int points_in(const std::string& colour, int b) const {
    int n = 0;
    for (const SvgCurve& c : curves)
      if (c.colour == colour && box_of(c) == b) n += c.n;
    return n;
  }
  bool has_text(const std::string& t) const {
    for (const auto& x : texts)
      if (x.second == t) return true;
    return false;
  }
  bool has_text(const std::string& t, const std::string& colour) const {
    for (const auto& x : texts)
      if (x.second == t && x.first == colour) return true;
    return false;
  }
};
inline Svg read_svg(const fs::path& file) {
  std::istringstream in(shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxconv/read_picture.py svg '" + file.string() +
                              "' 2>&1"));
  Svg s;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string kind;
    l >> kind;
    if (kind == "frame") {
      Frame f;
      l >> f.x0 >> f.y0 >> f.x1 >> f.y1;
      s.frames.push_back(f);
    } else if (kind == "curve") {
      SvgCurve c;
      l >> c.colour >> c.n >> c.x0 >> c.x1 >> c.y0 >> c.y1 >> c.on_edge;
      s.curves.push_back(c);
    } else if (kind == "cell") {
      Cell c;
      l >> c.colour >> c.x0 >> c.y0 >> c.x1 >> c.y1;
      s.cells.push_back(c);
    } else if (kind == "text") {
      std::string colour, rest;
      l >> colour;
      std::getline(l, rest);
      s.texts.push_back({colour, rest.empty() ? rest : rest.substr(1)});
    } else {
      ADD_FAILURE() << "read_picture.py: " << line;
    }
  }
  return s;
}

}  // namespace pictures
