// The menus' tables against the menu bar as it has always read, and the
// commands they choose against the command loop's table.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>

#include "app/menus.h"
#include "app/tyxid.h"
#include "state/command.h"
#include "ui/menudef.h"

namespace {

const MenuDef& def(int m) { return program_menus()[m - 1]; }

// The two lines of every menu as the bar has always shown them (the FFT
// LENGTH line for the largest length 16384).
const char* const kOldLines[kMenus][2] = {
    {"MAIN: Measure Process Screen pArameters disK_i/o", "MISC: Help Quit"},
    {"MEASURE: Freq_rsp Tone Distortion I_modulation dElay Noise_flr",
     "MISC: Process Screen pArameters disK_i/o Clear Replot Label Help eXit"},
    {"PROCESS: Time_resp phasE Group_dly Impedance 3rd_Octave stimUlus Normalize",
     "MISC: Measure Clear Replot Screen Help eXit"},
    {"SCREEN: Clear Replot Limits Db/lin Grid sEt_color Bell",
     "MISC: Measure Process pArameters disK_i/o Help eXit"},
    {"PARAMETERS: a/D max_frQ Num_avgs Fft_length Voltage Cont_mode noise_Type",
     "MISC: Measure Screen disK_i/o Help eXit"},
    {"DISK_I/O: Rd_data Sv_data rD_setup sV_setup Label dOs", "MISC: Measure Process pArameters Help eXit"},
    {"PHASE: plot_Lim liNear loG Min_phase", "MISC: eXit"},
    {"TIME: plot_Lim Water_fall Edit eNvelope", "MISC: eXit"},
    {"WATERFALL: Repeat", "MISC: eXit"},
    {"EDIT: Keep_edit Re_edit plot_Lim", "MISC: eXit_no_save"},
    {"ENVELOPE: plot_Lim liNear loG Db", "MISC: eXit"},
    {"GROUP DELAY: plot_Lim liNear loG", "MISC: eXit"},
    {"DISTORTION: Label", "MISC: eXit"},
    {"IMPEDANCE: plt_Lim liNear_freq_axis", "MISC: eXit"},
    {"NOISE TYPE: Chirp mLs Impulse", "MISC: eXit Measure"},
    {"A/D MODE: channel_A channel_B Stereo Ratio_a/b raTio_b/a", "MISC: eXit Measure disK_i/o"},
    {"FFT LENGTH: A_64 B_128 C_256 D_512 E_1024 F_2048 G_4096 H_8192 I_16384", "MISC: eXit Measure disK_i/o"},
    {"GRID TYPE: No_grid Line Dot Sparse_line sParse_dot", "MISC: eXit disK_i/o"},
};

TEST(MenuTables, DrawTheLinesTheBarHasAlwaysShown) {
  for (int m = kMain; m <= kMenus; ++m)
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(menu_text(m, k, 16384), kOldLines[m - 1][k - 1]) << m << "/" << k;
  const std::string fft = "FFT LENGTH: A_64 B_128 C_256 D_512 E_1024 F_2048 G_4096";
  const std::pair<int, std::string> by_longest[] = {
      {4096, fft}, {8192, fft + " H_8192"}, {16384, fft + " H_8192 I_16384"}, {2048, ""}, {32767, ""}};
  for (const auto& [nfftmax, line] : by_longest) {
    EXPECT_EQ(menu_text(kFftLength, 1, nfftmax), line) << nfftmax;
    EXPECT_EQ(menu_text(kFftLength, 2, nfftmax), "MISC: eXit Measure disK_i/o") << nfftmax;
  }
}

// The keys a line shows: the capitals after its colon (the menu's name and
// "MISC" are not keys).
std::set<int> shown_keys(int m, int nfftmax) {
  std::set<int> keys;
  for (int k = 1; k <= 2; ++k) {
    std::string s = menu_text(m, k, nfftmax);
    for (char c : s.substr(s.find(':') + 1))
      if (c >= 'A' && c <= 'Z') keys.insert(std::tolower(static_cast<unsigned char>(c)));
  }
  return keys;
}

TEST(MenuTables, AnswerTheKeysTheirLinesShowAndNoOthers) {
  // Escape leaves these view menus without being shown on them.
  const std::set<std::pair<int, int>> unshown = {{kPhase, 27},     {kTime, 27},       {kWaterfall, 27},
                                                 {kEdit, 27},      {kEnvelope, 27},   {kGroupDelay, 27},
                                                 {kDistortion, 27}};
  for (int nfftmax : {4096, 8192, 16384}) {
    for (int m = kMain; m <= kMenus; ++m) {
      const std::set<int> shown = shown_keys(m, nfftmax);
      for (int key = 1; key < 128; ++key) {
        bool answered = menu_row(def(m), static_cast<char>(key), nfftmax) != nullptr;
        bool expected = shown.count(key) || unshown.count({m, key});
        EXPECT_EQ(answered, expected) << "menu " << m << " key " << key << " longest FFT " << nfftmax;
      }
    }
  }
  // Each drawn word has one capital, its row's key, and no key has two rows.
  for (int m = kMain; m <= kMenus; ++m) {
    std::set<char> keys;
    for (const MenuRow& r : def(m).rows) {
      EXPECT_TRUE(keys.insert(r.key).second) << "menu " << m << " key " << r.key << " twice";
      EXPECT_EQ(r.label == nullptr, r.line == kNotShown) << "menu " << m << " key " << r.key;
      if (!r.label) continue;
      std::string caps;
      for (const char* c = r.label; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') caps += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      EXPECT_EQ(caps, std::string(1, r.key)) << "menu " << m << " " << r.label;
    }
  }
}

bool chosen_in(int m, Command c) {
  for (const MenuRow& r : def(m).rows)
    if (r.cmd == c) return true;
  return false;
}

TEST(MenuTables, EveryCommandHasItsOwnCodeAndSomewhereToRun) {
  std::set<std::string_view> codes;
  for (const CommandCode& e : kCommandCodes) {
    EXPECT_EQ(e.code.size(), 2u) << e.code;
    EXPECT_TRUE(codes.insert(e.code).second) << e.code << " twice";
    EXPECT_EQ(command_of(e.code), e.cmd) << e.code;
    if (e.cmd == Command::none) {
      EXPECT_EQ(command_routine(e.cmd), nullptr);
      continue;
    }
    bool in_view = false;
    for (int m = kPhase; m <= kImpedance; ++m) in_view = in_view || chosen_in(m, e.cmd);
    EXPECT_TRUE(command_routine(e.cmd) || in_view) << e.code << " has no routine and no view menu";
  }
  // What the top-level and settings menus choose, the command loop runs.
  for (int m = kMain; m <= kMenus; ++m) {
    if (is_view_menu(m)) continue;
    for (const MenuRow& r : def(m).rows) {
      if (r.cmd == Command::none) continue;
      EXPECT_NE(command_routine(r.cmd), nullptr) << "menu " << m << " key " << r.key;
    }
  }
  EXPECT_NE(command_routine(Command::fft_length), nullptr);  // chosen by FFT LENGTH when the length changes
}

}  // namespace
