// The commands the menus choose. Inside the program a command is a Command;
// its two-letter code is the name the help texts and the tests show it by.
// Some codes are chosen in more than one menu, with a meaning of the view
// there: "sa" is Sv_data and, in EDIT, Keep_edit.
#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>

enum class Command : std::uint8_t {
  none,          // "  "  no command
  max_freq,      // "mf"  max_frQ
  plot_limits,   // "pl"  Limits; plot_Lim in the views
  set_color,     // "sc"  sEt_color
  fft_length,    // "tl"  the FFT length was changed in its menu
  delay,         // "de"  dElay
  voltage,       // "vo"  Voltage
  num_avgs,      // "na"  Num_avgs
  db_lin,        // "db"  Db/lin; Db in ENVELOPE
  replot,        // "rp"  Replot; Repeat in WATERFALL
  quit,          // "qu"  Quit
  bell,          // "be"  Bell
  cont_mode,     // "cm"  Cont_mode
  impedance,     // "ez"  Impedance
  freq_rsp,      // "fr"  Freq_rsp
  help,          // "hh"  Help
  group_delay,   // "gd"  Group_dly; eXit of GROUP DELAY
  i_modulation,  // "im"  I_modulation
  noise_floor,   // "nf"  Noise_flr
  normalize,     // "nm"  Normalize
  third_octave,  // "oc"  3rd_Octave
  phase,         // "ph"  phasE
  save_data,     // "sa"  Sv_data; Keep_edit in EDIT
  time_resp,     // "ti"  Time_resp
  tone,          // "to"  Tone
  stimulus,      // "ts"  stimUlus
  distortion,    // "di"  Distortion; eXit of DISTORTION
  read_data,     // "re"  Rd_data; Re_edit in EDIT
  write_setup,   // "wd"  sV_setup
  read_setup,    // "rd"  rD_setup
  label,         // "co"  Label
  clear,         // "ax"  Clear: the empty frequency-response frame
  dos,           // "sh"  dOs
  not_done,      // "ud"  mLs: a choice not implemented
  log_axis,      // "lg"  loG
  linear_axis,   // "ln"  liNear
  min_phase,     // "mp"  Min_phase
  waterfall,     // "wf"  Water_fall
  edit,          // "ed"  Edit
  envelope,      // "en"  eNvelope
};

struct CommandCode {
  Command cmd;
  std::string_view code;
};

// Every command with its code, in the order of the enum.
inline constexpr CommandCode kCommandCodes[] = {
    {Command::none, "  "},         {Command::max_freq, "mf"},    {Command::plot_limits, "pl"},
    {Command::set_color, "sc"},    {Command::fft_length, "tl"},  {Command::delay, "de"},
    {Command::voltage, "vo"},      {Command::num_avgs, "na"},    {Command::db_lin, "db"},
    {Command::replot, "rp"},       {Command::quit, "qu"},        {Command::bell, "be"},
    {Command::cont_mode, "cm"},    {Command::impedance, "ez"},   {Command::freq_rsp, "fr"},
    {Command::help, "hh"},         {Command::group_delay, "gd"}, {Command::i_modulation, "im"},
    {Command::noise_floor, "nf"},  {Command::normalize, "nm"},   {Command::third_octave, "oc"},
    {Command::phase, "ph"},        {Command::save_data, "sa"},   {Command::time_resp, "ti"},
    {Command::tone, "to"},         {Command::stimulus, "ts"},    {Command::distortion, "di"},
    {Command::read_data, "re"},    {Command::write_setup, "wd"}, {Command::read_setup, "rd"},
    {Command::label, "co"},        {Command::clear, "ax"},       {Command::dos, "sh"},
    {Command::not_done, "ud"},     {Command::log_axis, "lg"},    {Command::linear_axis, "ln"},
    {Command::min_phase, "mp"},    {Command::waterfall, "wf"},   {Command::edit, "ed"},
    {Command::envelope, "en"},
};
inline constexpr int kCommands = static_cast<int>(std::size(kCommandCodes));

constexpr bool command_table_in_order() {
  for (int i = 0; i < kCommands; ++i)
    if (static_cast<int>(kCommandCodes[i].cmd) != i) return false;
  return static_cast<int>(Command::envelope) == kCommands - 1;
}
static_assert(command_table_in_order(), "kCommandCodes lists every Command once, in the order of the enum");

constexpr std::string_view command_code(Command c) { return kCommandCodes[static_cast<int>(c)].code; }

// The command of a code; none for a code no command has.
constexpr Command command_of(std::string_view code) {
  for (const CommandCode& e : kCommandCodes)
    if (e.code == code) return e.cmd;
  return Command::none;
}
