// TYXINIT: the flags, the mouse, the banner, the start-up acquisition and the
// graphics terminal. Runs at start-up and again after every break restart.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/tyxid.h"
#include "common/program_end.h"
#include "daq/backend.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "pc/console.h"
#include "pc/mouse.h"
#include "state/state.h"

namespace {

// The box is 48 characters wide: two frame characters around 46 inside.
constexpr int kInner = 46;

// Frame characters of the PC character set.
constexpr char kTopLeft = static_cast<char>(201), kTopRight = static_cast<char>(187);
constexpr char kBotLeft = static_cast<char>(200), kBotRight = static_cast<char>(188);
constexpr char kHoriz = static_cast<char>(205), kVert = static_cast<char>(186);
constexpr char kSepLeft = static_cast<char>(204), kSepRight = static_cast<char>(185);

void box_line(char left, char fill, char right) {
  std::string s = "\t\t";
  s += left;
  s.append(kInner, fill);
  s += right;
  pc::console_line(s);
}

// A row of the box; text shorter than the box is centred.
void box_row(std::string_view text, bool centre = true) {
  std::string inner(kInner, ' ');
  std::size_t n = text.size() < kInner ? text.size() : kInner;
  std::size_t at = centre ? (kInner - n) / 2 : 0;
  inner.replace(at, n, text.substr(0, n));
  std::string s = "\t\t";
  s += kVert;
  s += inner;
  s += kVert;
  pc::console_line(s);
}

void banner() {
  pc::console_clear();
  for (int i = 0; i < 7; ++i) pc::console_line("");
  box_line(kTopLeft, kHoriz, kTopRight);
  box_row("");
  box_row("     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ", false);
  box_row("");
  box_row("Measures acoustic and electrical systems");
  box_line(kSepLeft, kHoriz, kSepRight);
  box_row("");
  box_row("Frequency and time response, phase, delay,");
  box_row("impedance, distortion and noise floor");
  box_row("");
  box_row("Choose commands by their capital letters;");
  box_row("H gives help, Ctrl-C restarts at this box");
  box_row("");
  box_line(kBotLeft, kHoriz, kBotRight);
  for (int i = 0; i < 4; ++i) pc::console_line("");
}

}  // namespace

void TYXINIT() {
  nsgnl.nfft = 512;
  flags.lbell = false;
  flags.lcont = false;

  // The first reset after a restart may still report the old state: only the
  // second answer counts.
  pc::mouse_reset();
  flags.lmouse = pc::mouse_reset() == -1;

  flags.lkeys = true;
  drop_data();
  pltst.iplot = kPlotFreqRsp;
  colors.icurve = 1;
  cmdst.imenu = kMain;
  nsgnl.set_admode(AdMode::ChannelA);

  banner();

  std::fill_n(sigbuf.idac2.data(), nsgnl.nfft, std::int16_t{0});
  nsgnl.iclk = 25;
  Sampling start = sampling_now();
  start.navg = 1;
  if (acquire(start, sigbuf.idac2.data(), records_now(), 0) == Acquired::failed)
    throw ProgramEnd{"getdat error", 1};

  INITT(0);
  int ibaud = 0, idev = 0, icsize = 0, ixmax = 0;
  SEETM(ibaud, idev, icsize, ixmax);
  colors.ncolor = (idev == 16 || idev == 18 || idev == 66) ? 15 : 1;
}
