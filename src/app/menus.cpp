// The menus of the menu bar: one table per menu, one row per key, in the
// order the words stand on the bar. The capital letter of each word is its
// key. The settings menus (NOISE TYPE, A/D MODE, FFT LENGTH, GRID TYPE) give
// their rows a value for the menu's setting.
#include "app/menus.h"

#include "pc/keyboard.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

using C = Command;

// A row that opens another menu carries C::none and the menu's number; Help and Quit carry a
// command and no menu. Keys must differ within one table, because the key is what picks the row.
const MenuRow main_rows[] = {
    {kOwnLine, "Measure", 'm', C::none, kMeasure},       {kOwnLine, "Process", 'p', C::none, kProcess},
    {kOwnLine, "Screen", 's', C::none, kScreen},         {kOwnLine, "pArameters", 'a', C::none, kParameters},
    {kOwnLine, "disK_i/o", 'k', C::none, kDiskIo},       {kMiscLine, "Help", 'h', C::help},
    {kMiscLine, "Quit", 'q', C::quit},
};
// The first letter is not free for each word: Distortion holds d, so dElay answers to e, and
// Screen holds s, so disK_i/o answers to k.
const MenuRow measure_rows[] = {
    {kOwnLine, "Freq_rsp", 'f', C::freq_rsp},          {kOwnLine, "Tone", 't', C::tone},
    {kOwnLine, "Distortion", 'd', C::distortion},      {kOwnLine, "I_modulation", 'i', C::i_modulation},
    {kOwnLine, "dElay", 'e', C::delay},                {kOwnLine, "Noise_flr", 'n', C::noise_floor},
    {kMiscLine, "Process", 'p', C::none, kProcess},    {kMiscLine, "Screen", 's', C::none, kScreen},
    {kMiscLine, "pArameters", 'a', C::none, kParameters}, {kMiscLine, "disK_i/o", 'k', C::none, kDiskIo},
    {kMiscLine, "Clear", 'c', C::clear},               {kMiscLine, "Replot", 'r', C::replot},
    {kMiscLine, "Label", 'l', C::label},               {kMiscLine, "Help", 'h', C::help},
    {kMiscLine, "eXit", 'x', C::none, kMain},
};
// Time_resp and stimUlus both lead to the TIME menu; the command tells the view which of the two
// it was entered for. 3rd_Octave and Normalize name no menu.
const MenuRow process_rows[] = {
    {kOwnLine, "Time_resp", 't', C::time_resp, kTime},    {kOwnLine, "phasE", 'e', C::phase, kPhase},
    {kOwnLine, "Group_dly", 'g', C::group_delay, kGroupDelay}, {kOwnLine, "Impedance", 'i', C::impedance, kImpedance},
    {kOwnLine, "3rd_Octave", 'o', C::third_octave},       {kOwnLine, "stimUlus", 'u', C::stimulus, kTime},
    {kOwnLine, "Normalize", 'n', C::normalize},           {kMiscLine, "Measure", 'm', C::none, kMeasure},
    {kMiscLine, "Clear", 'c', C::clear},                  {kMiscLine, "Replot", 'r', C::replot},
    {kMiscLine, "Screen", 's', C::none, kScreen},         {kMiscLine, "Help", 'h', C::help},
    {kMiscLine, "eXit", 'x', C::none, kMain},
};
const MenuRow screen_rows[] = {
    {kOwnLine, "Clear", 'c', C::clear},                {kOwnLine, "Replot", 'r', C::replot},
    {kOwnLine, "Limits", 'l', C::plot_limits},         {kOwnLine, "Db/lin", 'd', C::db_lin},
    {kOwnLine, "Grid", 'g', C::none, kGrid},           {kOwnLine, "sEt_color", 'e', C::set_color},
    {kOwnLine, "Bell", 'b', C::bell},                  {kMiscLine, "Measure", 'm', C::none, kMeasure},
    {kMiscLine, "Process", 'p', C::none, kProcess},    {kMiscLine, "pArameters", 'a', C::none, kParameters},
    {kMiscLine, "disK_i/o", 'k', C::none, kDiskIo},    {kMiscLine, "Help", 'h', C::help},
    {kMiscLine, "eXit", 'x', C::none, kMain},
};
// Three rows open settings menus and carry no command of their own; the apply function of the menu
// they open makes the change.
const MenuRow param_rows[] = {
    {kOwnLine, "a/D", 'd', C::none, kAdMode},          {kOwnLine, "max_frQ", 'q', C::max_freq},
    {kOwnLine, "Num_avgs", 'n', C::num_avgs},          {kOwnLine, "Fft_length", 'f', C::none, kFftLength},
    {kOwnLine, "Voltage", 'v', C::voltage},            {kOwnLine, "Cont_mode", 'c', C::cont_mode},
    {kOwnLine, "noise_Type", 't', C::none, kNoiseType}, {kMiscLine, "Measure", 'm', C::none, kMeasure},
    {kMiscLine, "Screen", 's', C::none, kScreen},      {kMiscLine, "disK_i/o", 'k', C::none, kDiskIo},
    {kMiscLine, "Help", 'h', C::help},                 {kMiscLine, "eXit", 'x', C::none, kMain},
};
const MenuRow disk_rows[] = {
    {kOwnLine, "Rd_data", 'r', C::read_data},          {kOwnLine, "Sv_data", 's', C::save_data},
    {kOwnLine, "rD_setup", 'd', C::read_setup},        {kOwnLine, "sV_setup", 'v', C::write_setup},
    {kOwnLine, "Label", 'l', C::label},                {kOwnLine, "dOs", 'o', C::dos},
    {kMiscLine, "Measure", 'm', C::none, kMeasure},    {kMiscLine, "Process", 'p', C::none, kProcess},
    {kMiscLine, "pArameters", 'a', C::none, kParameters}, {kMiscLine, "Help", 'h', C::help},
    {kMiscLine, "eXit", 'x', C::none, kMain},
};

// The views' menus. Their eXit (and Escape, where it leaves the menu) goes
// back with the command held before the key, so that the command loop sees
// the view's own command again; GROUP DELAY and DISTORTION choose theirs.
const MenuRow phase_rows[] = {
    {kOwnLine, "plot_Lim", 'l', C::plot_limits},       {kOwnLine, "liNear", 'n', C::linear_axis},
    {kOwnLine, "loG", 'g', C::log_axis},               {kOwnLine, "Min_phase", 'm', C::min_phase},
    {kMiscLine, "eXit", 'x', C::none, kProcess, true}, {kNotShown, nullptr, pc::kKeyEsc, C::none, kProcess, true},
};
const MenuRow time_rows[] = {
    {kOwnLine, "plot_Lim", 'l', C::plot_limits},       {kOwnLine, "Water_fall", 'w', C::waterfall, kWaterfall},
    {kOwnLine, "Edit", 'e', C::edit, kEdit},           {kOwnLine, "eNvelope", 'n', C::envelope, kEnvelope},
    {kMiscLine, "eXit", 'x', C::none, kProcess, true}, {kNotShown, nullptr, pc::kKeyEsc, C::none, kProcess, true},
};
const MenuRow water_rows[] = {
    {kOwnLine, "Repeat", 'r', C::replot},
    {kMiscLine, "eXit", 'x', C::none, kTime, true},
    {kNotShown, nullptr, pc::kKeyEsc, C::none, kTime, true},
};
const MenuRow edit_rows[] = {
    {kOwnLine, "Keep_edit", 'k', C::save_data, kTime}, {kOwnLine, "Re_edit", 'r', C::read_data},
    {kOwnLine, "plot_Lim", 'l', C::plot_limits},       {kMiscLine, "eXit_no_save", 'x', C::none, kTime, true},
    {kNotShown, nullptr, pc::kKeyEsc, C::none, kTime, true},
};
// ENVELOPE's eXit leaves the time view as well, at once.
const MenuRow env_rows[] = {
    {kOwnLine, "plot_Lim", 'l', C::plot_limits},
    {kOwnLine, "liNear", 'n', C::linear_axis},
    {kOwnLine, "loG", 'g', C::log_axis},
    {kOwnLine, "Db", 'd', C::db_lin},
    {kMiscLine, "eXit", 'x', C::none, kProcess, true, true},
    {kNotShown, nullptr, pc::kKeyEsc, C::none, kProcess, true, true},
};
const MenuRow gd_rows[] = {
    {kOwnLine, "plot_Lim", 'l', C::plot_limits},       {kOwnLine, "liNear", 'n', C::linear_axis},
    {kOwnLine, "loG", 'g', C::log_axis},               {kMiscLine, "eXit", 'x', C::group_delay, kProcess},
    {kNotShown, nullptr, pc::kKeyEsc, C::group_delay, kProcess},
};
const MenuRow dist_rows[] = {
    {kOwnLine, "Label", 'l', C::label},
    {kMiscLine, "eXit", 'x', C::distortion, kMeasure},
    {kNotShown, nullptr, pc::kKeyEsc, C::distortion, kMeasure},
};
// Escape here is not an exit of its own: it takes the bar to MAIN.
const MenuRow imp_rows[] = {
    {kOwnLine, "plt_Lim", 'l', C::plot_limits},
    {kOwnLine, "liNear_freq_axis", 'n', C::linear_axis},
    {kMiscLine, "eXit", 'x', C::none, kProcess, true},
};

// The settings menus: a row's value is the setting's; every key of the menu,
// with a row or not, then draws the header (or the frame) again.
constexpr MenuRow setting(const char* label, char key, int value, int from_nfft = 0) {
  // The 0 means no next menu, and the two flags concern only the views' exits. A from_nfft of 0
  // sets no lower bound on the largest length; 8192 keeps the row back while nfftmax is 4096.
  return {kOwnLine, label, key, C::none, 0, false, false, value, from_nfft};
}

// The values go straight into globals.inoise; start_once sets it to 1, the Chirp row.
const MenuRow noise_rows[] = {
    setting("Chirp", 'c', 1),
    {kOwnLine, "mLs", 'l', C::not_done},
    setting("Impulse", 'i', 2),
    {kMiscLine, "eXit", 'x', C::none, kParameters},
    {kMiscLine, "Measure", 'm', C::none, kMeasure},
};
Command noise_apply(const MenuRow* row) {
  // A key without a row arrives as a null pointer, and rows such as eXit hold kNoValue; both leave
  // the setting as it was.
  if (row && row->value != kNoValue) globals.inoise = static_cast<std::int16_t>(row->value);
  TYXHEAD();
  return C::none;
}

const MenuRow adc_rows[] = {
    setting("channel_A", 'a', static_cast<int>(AdMode::ChannelA)),
    setting("channel_B", 'b', static_cast<int>(AdMode::ChannelB)),
    setting("Stereo", 's', static_cast<int>(AdMode::Stereo)),
    setting("Ratio_a/b", 'r', static_cast<int>(AdMode::RatioAB)),
    setting("raTio_b/a", 't', static_cast<int>(AdMode::RatioBA)),
    {kMiscLine, "eXit", 'x', C::none, kParameters},
    {kMiscLine, "Measure", 'm', C::none, kMeasure},
    {kMiscLine, "disK_i/o", 'k', C::none, kDiskIo},
};
void set_channels() {
  nsgnl.ich1 = nsgnl.admode() == AdMode::ChannelB ? 2 : 1;
  nsgnl.ich2 = has_b(nsgnl.admode()) ? 2 : 1;
}
Command adc_apply(const MenuRow* row) {
  if (row && row->value != kNoValue) nsgnl.iadflag = static_cast<std::int16_t>(row->value);
  if (!length_allowed(nsgnl.nfft, nsgnl.admode(), globals.nfftmax)) {
    TYXANYKEY(" Sorry. The maximum FFT length can only be used with a/d mode: A mono. ");
    nsgnl.set_admode(AdMode::ChannelA);
  }
  set_channels();
  TYXHEAD();
  return C::none;
}

// H_8192 and I_16384 are offered only up to the largest length.
const MenuRow fft_rows[] = {
    setting("A_64", 'a', 64),
    setting("B_128", 'b', 128),
    setting("C_256", 'c', 256),
    setting("D_512", 'd', 512),
    setting("E_1024", 'e', 1024),
    setting("F_2048", 'f', 2048),
    setting("G_4096", 'g', 4096),
    setting("H_8192", 'h', 8192, 8192),
    setting("I_16384", 'i', 16384, 16384),
    {kMiscLine, "eXit", 'x', C::none, kParameters},
    {kMiscLine, "Measure", 'm', C::none, kMeasure},
    {kMiscLine, "disK_i/o", 'k', C::none, kDiskIo},
};
void set_fft_length(int n) {
  // The longest length on offer is channel A's only; when that is 8192 the
  // refusal has words of its own.
  if (!length_allowed(n, nsgnl.admode()))
    TYXANYKEY(" Sorry. This FFT length can only be used with a/d mode: A mono. ");
  else if (n == 8192 && !length_allowed(n, nsgnl.admode(), globals.nfftmax))
    TYXANYKEY(" Sorry. This FFT length can only be used when the a/d mode is A mono. ");
  else
    nsgnl.nfft = static_cast<std::int16_t>(n);
}
// A new length is the command that makes the stimulus and grid anew.
Command fft_apply(const MenuRow* row) {
  nsgnl.nfftold = nsgnl.nfft;
  if (row && row->value != kNoValue) set_fft_length(row->value);
  return nsgnl.nfft != nsgnl.nfftold ? C::fft_length : C::none;
}
// The line is drawn for the largest lengths the program offers.
bool fft_drawn(int nfftmax) { return nfftmax == 4096 || nfftmax == 8192 || nfftmax == 16384; }

const MenuRow grid_rows[] = {
    setting("No_grid", 'n', 0),
    setting("Line", 'l', 1),
    setting("Dot", 'd', 2),
    setting("Sparse_line", 's', 3),
    setting("sParse_dot", 'p', 4),
    {kMiscLine, "eXit", 'x', C::none, kScreen},
    {kMiscLine, "disK_i/o", 'k', C::none, kDiskIo},
};
// The frame is drawn again with the grid, except on the way back to SCREEN.
Command grid_apply(const MenuRow* row) {
  // No_grid has the value 0, so a row without a setting is told apart by kNoValue and not by zero.
  if (row && row->value != kNoValue) globals.igrd = static_cast<std::int16_t>(row->value);
  // A null row counts as staying, so an unlisted key draws the frame too, and so does disK_i/o.
  if (!(row && row->next == kScreen)) TYXAX();
  return C::none;
}

// The position is the menu number less one, so the order must match the Menu numbers: a row moved
// here would make each next-menu value that names it open the wrong menu. Menus without an apply
// function have no setting to store.
const MenuDef menus[kMenus] = {
    {"MAIN", main_rows},
    {"MEASURE", measure_rows},
    {"PROCESS", process_rows},
    {"SCREEN", screen_rows},
    {"PARAMETERS", param_rows},
    {"DISK_I/O", disk_rows},
    {"PHASE", phase_rows},
    {"TIME", time_rows},
    {"WATERFALL", water_rows},
    {"EDIT", edit_rows},
    {"ENVELOPE", env_rows},
    {"GROUP DELAY", gd_rows},
    {"DISTORTION", dist_rows},
    {"IMPEDANCE", imp_rows},
    {"NOISE TYPE", noise_rows, noise_apply},
    {"A/D MODE", adc_rows, adc_apply},
    {"FFT LENGTH", fft_rows, fft_apply, fft_drawn},
    {"GRID TYPE", grid_rows, grid_apply},
};

}  // namespace

// The table is static and constant, so the pointer stays good for the whole run and the caller
// must not free it.
const MenuDef* program_menus() { return menus; }

std::string menu_text(int imenu, int k, int nfftmax) {
  // The range test must come before the table is indexed: menu 18 reads entry 17, while 0 or 19
  // would fall outside. A k of 0 or 3 also gives an empty string.
  if (imenu < kMain || imenu > kMenus || k < 1 || k > 2) return std::string();
  return menu_line(menus[imenu - 1], k, nfftmax);
}

std::string menu_name(int imenu, int nfftmax) {
  if (imenu < kMain || imenu > kMenus) return std::string();
  return menu_line_name(menus[imenu - 1], nfftmax);
}

// The test for a view menu also guards the index, so a number outside the table must not pass it.
// WATERFALL and EDIT give kTime, DISTORTION gives kMeasure.
int submenu_exit(int imenu) { return is_view_menu(imenu) ? menu_exit(menus[imenu - 1]) : 0; }
