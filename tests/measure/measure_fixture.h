// Shared by the measure tests: a fresh program state, a private working
// directory, and a headless PC whose console lines are traced to a file.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "daq/backend.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "pc/session.h"
#include "state/state.h"
#include "support.h"

class MeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    reset_acquisition();
    scratch_close_all();
    unsetenv("TMP");
    scratch_.enter();
    dir_ = scratch_.path();
  }
  void TearDown() override {
    scratch_close_all();
    pc::pc_finish();
    unsetenv("TMP");
    if (!trace_.empty()) std::filesystem::remove(trace_);
  }

  // A headless PC with these keys; console lines go to the trace file
  // (outside the working directory, so that it does not count as content).
  void start_pc(const std::string& keys) {
    trace_ = dir_.string() + ".trace";
    pc::SessionConfig cfg;
    cfg.script = keys;
    cfg.trace_path = trace_;
    pc::pc_start_with(cfg);
  }
  std::vector<std::string> trace() { return support::read_lines(trace_); }
  // Entries of a directory (relative to the working directory).
  static std::vector<std::string> entries(const std::string& d = ".") {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::directory_iterator(d)) v.push_back(e.path().filename().string());
    return v;
  }

  support::ScratchDir scratch_{"tyxmeas"};
  std::filesystem::path dir_;
  std::string trace_;
};
