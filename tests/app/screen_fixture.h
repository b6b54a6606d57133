// A headless screen for the command-interface services: the PC layer with a
// key script and a trace, the terminal opened on a vga, the state blocks as
// after start-up with 15 colours. Each case runs in a scratch directory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "app/tyxid.h"
#include "common/program_end.h"
#include "daq/backend.h"
#include "files/setup.h"
#include "gterm/gterm.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "pc/session.h"
#include "state/state.h"
#include "ui/macfile.h"
#include "ui/mbar.h"
#include "support.h"

namespace fs = std::filesystem;

class UiScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.enter();
    dir_ = scratch_.path();
    setenv("ESI", "vga", 1);
    unsetenv("ESI_PS");
    unsetenv("SOURCE_DATE_EPOCH");
    unsetenv("TMP");
  }
  void TearDown() override {
    mac_close();
    scratch_close_all();
    reset_acquisition();
    pc::pc_finish();
    reset_program_state();
    reset_menubar();
  }

  // Starts a session whose keys are `script`, from the program's own start-up
  // (without a setup file, so with its defaults): the banner, the start-up
  // acquisition (its notice takes a key of its own), the empty frame. What the
  // start-up traced is not counted as the case's. mouse: a mouse driver is present.
  void start(const std::string& script, bool mouse = false) {
    mac_close();
    scratch_close_all();
    pc::pc_finish();
    reset_program_state();
    reset_menubar();
    reset_acquisition();
    pc::SessionConfig cfg;
    cfg.script = " " + script;
    cfg.trace_path = (dir_ / "trace.txt").string();
    cfg.mouse = mouse;
    pc::pc_start_with(cfg);
    start_once();
    start_frame();
    mark_ = support::read_lines(dir_ / "trace.txt").size();
    int ichw, ichh;
    CSIZE(ichw, ichh);
    chw_ = ichw;
    chh_ = ichh;
  }

  // The trace so far: "G x y text" and "C text" lines.
  std::vector<std::string> trace() const {
    std::vector<std::string> all = support::read_lines(dir_ / "trace.txt");
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())));
    return all;
  }
  // The texts drawn on the graphics screen, in order.
  std::vector<std::string> gtexts() const { return support::Trace(trace()).gtexts(); }
  int count_g(const std::string& text) const { return support::Trace(trace()).count_g(text); }
  bool traced(const std::string& line) const { return support::Trace(trace()).has(line); }
  void write_file(const std::string& name, const std::string& text) const {
    support::write_file(dir_ / name, text);
  }
  std::string read_file(const std::string& name) const { return support::slurp(dir_ / name); }
  // Plays `text` as the macro file.
  void play(const std::string& text) {
    write_file("play.mac", text);
    ASSERT_TRUE(mac_open_read("play.mac"));
    macst.lmacrun = true;
  }

  support::ScratchDir scratch_{"ui_screen"};
  fs::path dir_;
  int chw_ = 0, chh_ = 0;
  std::size_t mark_ = 0;  // trace lines of the start-up
};
