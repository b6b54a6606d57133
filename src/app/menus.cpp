// The menu table and the keys of the menus that only choose a command and/or
// move to another menu. The capital letter of each word is its key.
#include <cstring>

#include "state/state.h"
#include "ui/uitext.h"

namespace {

const char* const menu_lines[kMenus][2] = {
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
    {nullptr, "MISC: eXit Measure disK_i/o"},
    {"GRID TYPE: No_grid Line Dot Sparse_line sParse_dot", "MISC: eXit disK_i/o"},
};

// One key of a menu: the key, the code it chooses ("" none, "<" the command
// held before), the menu it goes to (0 none) and whether it returns at once.
struct KeyRow {
  char key;
  const char* code;
  int menu;  // a Menu
  bool at_once = false;
};

constexpr char kEsc = 27;

const KeyRow keys_main[] = {{'a', "", kParameters}, {'k', "", kDiskIo}, {'m', "", kMeasure},
                            {'p', "", kProcess}, {'q', "qu", 0}, {'s', "", kScreen}};
const KeyRow keys_measure[] = {{'a', "", kParameters}, {'c', "ax", 0}, {'d', "di", 0}, {'e', "de", 0},
                               {'f', "fr", 0}, {'i', "im", 0}, {'k', "", kDiskIo}, {'l', "co", 0},
                               {'n', "nf", 0}, {'p', "", kProcess}, {'r', "rp", 0}, {'s', "", kScreen},
                               {'t', "to", 0}, {'x', "", kMain}};
const KeyRow keys_process[] = {{'c', "ax", 0}, {'e', "ph", kPhase}, {'g', "gd", kGroupDelay},
                               {'i', "ez", kImpedance}, {'m', "", kMeasure}, {'n', "nm", 0}, {'o', "oc", 0},
                               {'r', "rp", 0}, {'s', "", kScreen}, {'t', "ti", kTime}, {'u', "ts", kTime},
                               {'x', "", kMain}};
const KeyRow keys_screen[] = {{'a', "", kParameters}, {'b', "be", 0}, {'c', "ax", 0}, {'d', "db", 0},
                              {'e', "sc", 0}, {'g', "", kGrid}, {'k', "", kDiskIo}, {'l', "pl", 0},
                              {'m', "", kMeasure}, {'p', "", kProcess}, {'r', "rp", 0}, {'x', "", kMain}};
const KeyRow keys_param[] = {{'c', "cm", 0}, {'d', "", kAdMode}, {'f', "", kFftLength}, {'k', "", kDiskIo},
                             {'m', "", kMeasure}, {'n', "na", 0}, {'q', "mf", 0}, {'s', "", kScreen},
                             {'t', "", kNoiseType}, {'v', "vo", 0}, {'x', "", kMain}};
const KeyRow keys_disk[] = {{'a', "", kParameters}, {'d', "rd", 0}, {'l', "co", 0}, {'m', "", kMeasure},
                            {'o', "sh", 0}, {'p', "", kProcess}, {'r', "re", 0}, {'s', "sa", 0},
                            {'v', "wd", 0}, {'x', "", kMain}};
const KeyRow keys_phase[] = {{'g', "lg", 0}, {'l', "pl", 0}, {'m', "mp", 0}, {'n', "ln", 0},
                             {kEsc, "<", kProcess}, {'x', "<", kProcess}};
const KeyRow keys_time[] = {{'e', "ed", kEdit}, {'l', "pl", 0}, {'n', "en", kEnvelope},
                            {'w', "wf", kWaterfall}, {kEsc, "<", kProcess}, {'x', "<", kProcess}};
const KeyRow keys_water[] = {{'r', "rp", 0}, {kEsc, "<", kTime}, {'x', "<", kTime}};
const KeyRow keys_edit[] = {{'k', "sa", kTime}, {'l', "pl", 0}, {'r', "re", 0}, {kEsc, "<", kTime},
                            {'x', "<", kTime}};
const KeyRow keys_env[] = {{'d', "db", 0}, {'g', "lg", 0}, {'l', "pl", 0}, {'n', "ln", 0},
                           {kEsc, "<", kProcess, true}, {'x', "<", kProcess, true}};
const KeyRow keys_gd[] = {{'g', "lg", 0}, {'l', "pl", 0}, {'n', "ln", 0}, {kEsc, "gd", kProcess},
                          {'x', "gd", kProcess}};
const KeyRow keys_dist[] = {{'l', "co", 0}, {kEsc, "di", kMeasure}, {'x', "di", kMeasure}};
const KeyRow keys_imp[] = {{'l', "pl", 0}, {'n', "ln", 0}, {'x', "<", kProcess}};

struct KeyTable {
  const KeyRow* rows;
  int n;
};
template <int N>
constexpr KeyTable tab(const KeyRow (&r)[N]) { return {r, N}; }

// Menus kMain .. kImpedance in order.
const KeyTable key_tables[kImpedance] = {tab(keys_main),  tab(keys_measure), tab(keys_process), tab(keys_screen),
                                         tab(keys_param), tab(keys_disk),    tab(keys_phase),   tab(keys_time),
                                         tab(keys_water), tab(keys_edit),    tab(keys_env),     tab(keys_gd),
                                         tab(keys_dist),  tab(keys_imp)};

}  // namespace

std::string menu_text(int imenu, int k, int nfftmax) {
  if (imenu < kMain || imenu > kMenus || k < 1 || k > 2) return std::string();
  if (imenu == kFftLength && k == 1) {
    std::string s = "FFT LENGTH: A_64 B_128 C_256 D_512 E_1024 F_2048 G_4096";
    if (nfftmax == 4096) return s;
    if (nfftmax == 8192) return s + " H_8192";
    if (nfftmax == 16384) return s + " H_8192 I_16384";
    return std::string();
  }
  return menu_lines[imenu - 1][k - 1];
}

std::string menu_name(int imenu, int nfftmax) {
  std::string s = menu_text(imenu, 1, nfftmax);
  std::size_t c = s.find(':');
  return c == std::string::npos ? s : s.substr(0, c);
}

int submenu_exit(int imenu) {
  MenuKey act;
  return is_view_menu(imenu) && menu_key(imenu, 'x', act) ? act.menu : 0;
}

bool menu_key(int imenu, char key, MenuKey& act) {
  act = MenuKey{};
  if (imenu < kMain || imenu > kImpedance) return false;
  const KeyTable& t = key_tables[imenu - 1];
  for (int j = 0; j < t.n; ++j) {
    const KeyRow& r = t.rows[j];
    if (r.key != key) continue;
    if (std::strcmp(r.code, "<") == 0) act.prev = true;
    else if (r.code[0] != '\0') act.code = r.code;
    act.menu = r.menu;
    act.at_once = r.at_once;
    return true;
  }
  return false;
}
