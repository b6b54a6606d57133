// Every case starts from the program-start terminal state on the text screen,
// in a scratch directory of its own that holds a copy of the plot prolog.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gterm/gterm.h"
#include "pc/video.h"
#include "support.h"

namespace fs = std::filesystem;

class GtermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_gterm_state();
    pc::set_video_mode(3);
    scratch_.enter();
    dir_ = scratch_.path();
    fs::copy_file(fs::path(TYRAX_SOURCE_DIR) / "data/header.ps", dir_ / "header.ps");
    setenv("ESI", "vga", 1);
    unsetenv("ESI_PS");
  }
  void TearDown() override {
    reset_gterm_state();
    unsetenv("ESI_PS");
  }

  // INITT on display `esi` (plot file `ps` when not empty).
  void open(const char* esi, const char* ps = "") {
    setenv("ESI", esi, 1);
    if (*ps) setenv("ESI_PS", ps, 1);
    INITT(0);
  }

  static std::string slurp(const fs::path& p) { return support::slurp(p); }
  static std::vector<std::string> lines_of(const std::string& s) { return support::lines_of(s); }
  // The records of a plot file: the lines after the copy of the prolog.
  std::vector<std::string> records(const std::string& name = "plt.out") const {
    std::string all = slurp(dir_ / name), head = slurp(dir_ / "header.ps");
    EXPECT_EQ(all.compare(0, head.size(), head), 0) << "plot file does not start with the prolog";
    return lines_of(all.substr(std::min(head.size(), all.size())));
  }

  // Number of non-zero framebuffer pixels.
  static int ink() {
    int n = 0;
    for (auto c : pc::video.fb) n += c != 0;
    return n;
  }

  support::ScratchDir scratch_{"gterm_test"};
  fs::path dir_;
};
