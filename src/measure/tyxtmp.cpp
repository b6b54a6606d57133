// TYXTMP: the scratch directory, decided once at program start.
#include <string>

#include "measure/scratch.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/system.h"
#include "state/state.h"

namespace {

Text<16> tmp_value() { return Text<16>(pc::env("TMP").value_or("")); }

// The run time's pause: the prompt, then wait for Enter.
void pause_for_enter() {
  pc::console_line("Press Enter to Continue.");
  for (;;) {
    int c = pc::read_key();
    if (c == pc::kKeyEnter) return;
    if (c == 0) pc::read_key();  // an extended key: drop its scan code
  }
}

}  // namespace

void TYXTMP() {
  scrdir.ltmp = 0;
  Text<16> v = tmp_value();
  scrdir.tmpdir = v.view();
  // The directory is the text before the first blank (at most 16 characters);
  // a value that starts with a blank names none.
  int len = 0;
  while (len < 16 && v[len] != ' ') ++len;
  if (len == 0) return;
  char last = v[len - 1];
  if (last != '\\' && last != ':' && last != '/') {
    scrdir.tmpdir[len] = '/';
    ++len;
  }
  scrdir.ltmp = static_cast<std::int16_t>(len);
  for (int k = 1; k <= 3; ++k) {
    std::string nm = "$$$$$$$" + std::to_string(k) + ".tmp";
    nm += '\0';
    scrdir.tmpname(k) = nm;
  }
  if (scratch_open(kUnitChirp)) {
    scratch_close(kUnitChirp);
    return;
  }
  pc::console_line("The path in the environment variable TMP is invalid.");
  pc::console_line("The current directory will be used for scratch arrays.");
  pc::console_line("TMP = " + std::string(tmp_value().view()));
  pause_for_enter();
  scrdir.ltmp = 0;
}
