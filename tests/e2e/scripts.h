// Pieces the end-to-end scripts share: setup files made from the program's
// own defaults, the keys of a save and of Quit, and texts checked by several.
#pragma once
#include <functional>
#include <string>

#include "app/reset.h"
#include "files/setup.h"
#include "pc/video.h"
#include "state/state.h"

// A setup file: the defaults on a 16-colour display, changed by edit.
inline std::string setup_with(const std::function<void()>& edit) {
  reset_program_state();
  colors.ncolor = 15;
  rdfdef();
  edit();
  return wdflines();
}

inline std::string setup_with_title(const std::string& title) {
  return setup_with([&] { plabel.title = title; });
}

// An integer line of the setup file.
inline std::string int_field(const char* label, int v) {
  std::string s = label;
  s.resize(10, ' ');
  std::string n = std::to_string(v);
  return s + std::string(6 - n.size(), ' ') + n;
}

// What a save from the MAIN menu costs in keys: DISK_I/O, sV_setup, the key
// that answers the message, back to MAIN.
inline const std::string kSave = "<Esc>kv x";
inline const std::string kQuit = "<Esc>q";

inline const char* const kNoData = " Sorry.  No data has been collected. The Process menu is not enabled yet.";

// Lit pixels in the rectangle [x0, x1) x [y0, y1) of a screenshot.
inline int lit(const pc::Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += !(img.at(x, y) == pc::Rgb{0, 0, 0});
  return n;
}
