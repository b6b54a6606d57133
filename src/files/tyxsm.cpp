// The MATLAB form of Sv_data: the time records of the measurement as one real
// single-precision matrix in a Level-4 MAT-file (little-endian, type 10).
#include <string>

#include "common/le_bytes.h"
#include "common/program_end.h"
#include "dsp/fft.h"
#include "files/tyxsa.h"
#include "measure/scratch.h"
#include "pc/replace_file.h"
#include "plot/colors.h"
#include "state/state.h"
#include "ui/ui.h"

void TYXSM(Text<20>& name) {
  SETCOLOR(colors.icolmap(kColorFore));
  std::string base(name.c, name.len_trim());
  globals.fname = base + '\0';
  name = base + ".mat" + '\0';

  const int n = nsgnl.nfft;
  const int mrows = nsgnl.admode() == AdMode::Stereo ? 2 : 1;
  const std::size_t namlen = globals.fname.len_trim();
  std::string bytes;
  put_u32(bytes, 10);
  put_u32(bytes, static_cast<std::uint32_t>(mrows));
  put_u32(bytes, static_cast<std::uint32_t>(n));
  put_u32(bytes, 0);
  put_u32(bytes, static_cast<std::uint32_t>(namlen));
  bytes.append(globals.fname.c, namlen);

  // The inverse transforms work in place: the spectra are parked in the
  // scratch files and put back afterwards, so the export changes nothing.
  // Scratch files that cannot be made are an I/O error, as in the time view.
  if (!scratch_open(kUnitXa) || !scratch_open(kUnitXb)) {
    scratch_close(kUnitXa);
    scratch_close(kUnitXb);
    throw ProgramEnd{"cannot create the scratch files of the MATLAB export", 1};
  }
  scratch_write(kUnitXa, &sigbuf.xa[0], n + 2);
  scratch_write(kUnitXb, &sigbuf.xb[0], n + 2);
  for (int ch = nsgnl.ich1; ch <= nsgnl.ich2; ++ch) FSST(ch == 1 ? &sigbuf.xa[0] : &sigbuf.xb[0], n);
  const float* row1 = nsgnl.admode() == AdMode::ChannelB ? &sigbuf.xb[0] : &sigbuf.xa[0];
  for (int j = 1; j <= n; ++j) {
    sigbuf.xchirp((j - 1) * mrows + 1) = row1[j - 1];
    if (mrows == 2) sigbuf.xchirp((j - 1) * 2 + 2) = sigbuf.xb(j);
  }
  for (int i = 1; i <= mrows * n; ++i) put_f32(bytes, sigbuf.xchirp(i));
  scratch_rewind(kUnitXa);
  scratch_read(kUnitXa, &sigbuf.xa[0], -1);
  scratch_close(kUnitXa);
  scratch_rewind(kUnitXb);
  scratch_read(kUnitXb, &sigbuf.xb[0], -1);
  scratch_close(kUnitXb);

  if (pc::replace_file(name.shown(), bytes) != pc::Saved::done) {
    anykey_with_reason(" File open error for MATLAB file: " + name.shown(), pc::last_save_error());
    return;
  }
  TYXANYKEY(" MATLAB file : " + name.shown());
}
