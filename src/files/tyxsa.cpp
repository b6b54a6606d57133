// Sv_data: the current measurement saved as a data file in binary or ascii
// form, or exported as a MAT-file.
#include "files/tyxsa.h"

#include <string>

#include "files/datafile.h"
#include "pc/replace_file.h"
#include "pc/system.h"
#include "plot/colors.h"
#include "state/state.h"
#include "ui/ui.h"

// Takes a snapshot of the shared measurement state and saves it under a name and form the user
// picks. TYXSA asks for the name, then for leave to overwrite, then for the form; an iflag of 0
// from any prompt returns with nothing written. The matlab form is handed to TYXSM, the other two
// are built from df_current. The chosen form is remembered before the write, the name in
// globals.fname only after it succeeds.
DataFile df_current() {
  DataFile df;
  df.h.mode = nsgnl.iadflag;
  df.h.nfft = nsgnl.nfft;
  df.h.volt = nsgnl.volt;
  df.h.navg = nsgnl.navg;
  df.h.iclk = nsgnl.iclk;
  df.h.tcor = nsgnl.tcor;
  // A spectrum of nfft real points has nfft / 2 + 1 complex values, so 1024 points take 1026
  // floats.
  const int n = nsgnl.nfft + 2;
  if (df_has_a(df.h.mode)) df.a.assign(&sigbuf.xa[0], &sigbuf.xa[0] + n);
  if (df_has_b(df.h.mode)) df.b.assign(&sigbuf.xb[0], &sigbuf.xb[0] + n);
  df.title = std::string(plabel.title.view());
  return df;
}

void TYXSA() {
  SETCOLOR(colors.icolmap(kColorFore));
  Text<1> form;
  form = globals.iffmt == 1 ? "a" : globals.iffmt == 2 ? "m" : "b";
  Text<20> stamp;
  FILENM(stamp);
  Text<20> name;
  // The leading "s" lets the offered default pass the letter test below.
  name = "s" + std::string(stamp.view());
  int iflag = 0;
  for (;;) {
    TYXPROMPT();
    NEWST(iflag, " filename <cr for default>: ", name);
    if (iflag == 0) return;
    char c0 = name(1);
    if (!((c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z'))) {
      TYXANYKEY(" The file name should start with a letter.");
      continue;
    }
    if (!pc::file_exists(name.shown())) break;
    Text<1> ans;
    ans = "n";
    // Tells the two exits of the inner loop apart: "n" asks for another name, "y" keeps this one.
    bool again = false;
    for (;;) {
      TYXPROMPT();
      NEWST(iflag, "File exists. Overwrite ? ", ans);
      if (iflag == 0) return;
      if (ans(1) == 'n' || ans(1) == 'N') { again = true; break; }
      if (ans(1) == 'y' || ans(1) == 'Y') break;
    }
    if (!again) break;
  }
  for (;;) {
    TYXPROMPT();
    NEWST(iflag, " file format (b=binary, a=ascii, m=matlab): ", form);
    if (iflag == 0) return;
    if (form(1) == 'm') {
      TYXSM(name);
      return;
    }
    if (form(1) == 'b' || form(1) == 'a') break;
  }
  std::int16_t iffmt = form(1) == 'a' ? 1 : 0;
  globals.iffmt = iffmt;
  DataFile df = df_current();
  // A save that fails leaves the file of that name as it was.
  if (pc::replace_file(name.shown(), iffmt == 1 ? df_ascii(df) : df_binary(df)) != pc::Saved::done) {
    anykey_with_reason(" tyxsa open err", pc::last_save_error());
    return;
  }
  std::size_t k = name.len_trim();
  // Indexing by [] counts from 0, so k is the place just after the name; a name filling all 20
  // places gets no NUL.
  if (k < 20) name[k] = '\0';
  if (!macst.lmacrun)
    TYXANYKEY(std::string(iffmt == 1 ? " saved in ascii file: " : " saved in binary file: ") + name.shown());
  globals.fname = name;
}
