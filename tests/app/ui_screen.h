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

#include "app/mbar.h"
#include "app/state.h"
#include "app/tyxid.h"
#include "files/setup.h"
#include "common/program_end.h"
#include "gterm/gterm.h"
#include "macro/macfile.h"
#include "pc/session.h"

namespace fs = std::filesystem;

class UiScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/ui_screen_XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::current_path(dir_);
    setenv("ESI", "vga", 1);
    unsetenv("ESI_PS");
    unsetenv("SOURCE_DATE_EPOCH");
  }
  void TearDown() override {
    mac_close();
    pc::pc_finish();
    reset_program_state();
    reset_menubar();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // Starts a session whose keys are `script`.
  void start(const std::string& script) {
    mac_close();
    pc::pc_finish();
    reset_program_state();
    reset_menubar();
    pc::SessionConfig cfg;
    cfg.script = script;
    cfg.trace_path = (dir_ / "trace.txt").string();
    pc::pc_start_with(cfg);
    INITT(0);
    // The settings a fresh start has without a setup file, on a 16-colour display.
    colors.ncolor = 15;
    rdfdef();
    cmdst.cmd = "  ";
    colors.icurve = 1;
    globals.nfftmax = 16384;
    globals.inoise = 1;
    flags.lkeys = true;
    cmdst.imenu = 1;
    TYXLINES();
    int ichw, ichh;
    CSIZE(ichw, ichh);
    chw_ = ichw;
    chh_ = ichh;
  }

  // The trace so far: "G x y text" and "C text" lines.
  std::vector<std::string> trace() const {
    std::ifstream in(dir_ / "trace.txt");
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // The texts drawn on the graphics screen, in order.
  std::vector<std::string> gtexts() const {
    std::vector<std::string> t;
    for (const std::string& l : trace()) {
      if (l.rfind("G ", 0) != 0) continue;
      std::size_t a = l.find(' ', 2), b = l.find(' ', a + 1);
      t.push_back(b == std::string::npos ? std::string() : l.substr(b + 1));
    }
    return t;
  }
  int count_g(const std::string& text) const {
    int n = 0;
    for (const std::string& t : gtexts()) n += t == text;
    return n;
  }
  bool traced(const std::string& line) const {
    for (const std::string& l : trace())
      if (l == line) return true;
    return false;
  }
  void write_file(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read_file(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Plays `text` as the macro file.
  void play(const std::string& text) {
    write_file("play.mac", text);
    ASSERT_TRUE(mac_open_read("play.mac"));
    macst.lmacrun = true;
  }

  fs::path dir_, old_;
  int chw_ = 0, chh_ = 0;
};
