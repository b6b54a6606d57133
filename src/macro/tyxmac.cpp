/*
 * Switches macro recording and playback on and off and resolves function keys through a text
 * table. The routines share macst: macfile carries the name from prompt or table to the open
 * calls, while lmacrec and lmacrun mark the active mode. A function key first passes through
 * TYXMAC_KEYS, which puts the bound name in macfile; TYXMAC_RUN with a mode other than 1 then
 * opens that name without asking. The text helpers above them touch no shared state, so a table
 * line can be examined without opening a file.
 */
#include "macro/tyxmac.h"

#include <string>

#include "common/fmt.h"
#include "common/lines.h"
#include "pc/system.h"
#include "state/state.h"
#include "ui/macfile.h"
#include "ui/ui.h"

bool keys_binds(std::string_view line, int k) {
  if (line.empty() || (line[0] != 'F' && line[0] != 'f')) return false;
  // A line without a number there is a line for no key.
  auto n = fmt_read_int(fmt_field(line, 2, 3));
  return n && *n == k;
}

std::string keys_name(std::string_view line) {
  // Index 3 is column 4. For "F1  demo.mac x" from moves to 4 and to stops at 12, giving
  // "demo.mac"; anything after the next blank is ignored.
  std::size_t from = 3;
  while (from < line.size() && line[from] == ' ') ++from;
  std::size_t to = from;
  while (to < line.size() && line[to] != ' ') ++to;
  return from < line.size() ? std::string(line.substr(from, to - from)) : std::string();
}

KeysFound keys_check(std::string_view line, std::string& name) {
  // The name is filled in even when it is too long, so callers must test the result before using
  // it.
  name = keys_name(line);
  if (name.empty()) return KeysFound::no_name;
  if (name.size() > kMacNameMax) return KeysFound::too_long;
  return KeysFound::name;
}

KeysFound keys_lookup(std::string_view text, int k, std::string& name) {
  for (const TextLine& l : split_lines(text)) {
    // The cut to 80 matches the limit TYXMAC_KEYS reads with, so both see the same characters. The
    // first line binding k decides, even if its name is missing or too long.
    std::string_view line = l.text.substr(0, 80);
    if (keys_binds(line, k)) return keys_check(line, name);
  }
  return KeysFound::eof;
}

std::string mac_header(const std::string& date, const std::string& time) {
  return "Macro file created: " + date + " " + time.substr(0, 9);
}

namespace {

std::string macname() { return macst.macfile.shown(); }

// The overwrite question: 1 yes, 0 no (ask for the name again), -1 Escape.
int overwrite() {
  Text<1> ans;
  ans = "n";
  // Any answer other than y, n or Escape asks again.
  for (;;) {
    int iflag = 0;
    TYXPROMPT();
    NEWST(iflag, "File exists. Overwrite ?  ", ans);
    if (iflag == 0) return -1;
    if (ans(1) == 'n' || ans(1) == 'N') return 0;
    if (ans(1) == 'y' || ans(1) == 'Y') return 1;
  }
}

// The table's errors disable the function keys until the next start.
void keys_disabled(const char* msg) {
  TYXANYKEY(msg);
  macst.lfkeys = false;
  macst.lmacrun = false;
}

}  // namespace

void TYXMAC_ON() {
  if (macst.lmacrec) return;
  if (flags.lcont) {
    TYXANYKEY(" ERROR: Can not save a macro while continuous mode is active.");
    return;
  }
  for (;;) {
    int iflag = 0;
    TYXPROMPT();
    NEWST(iflag, " Enter macro file name:  ", macst.macfile);
    if (iflag == 0) return;
    // The question must come before mac_open_write, which replaces an existing file with an empty
    // one at once. A no returns to the name prompt.
    if (pc::file_exists(macname())) {
      int a = overwrite();
      if (a < 0) return;
      if (a == 0) continue;
    }
    break;
  }
  if (!mac_open_write(macname())) {
    anykey_with_reason(" ERROR: Could not open the macro file ", mac_error());
    macst.lmacrec = false;
    return;
  }
  macst.lmacrec = true;
  mac_write_line(mac_header(pc::date_text(), pc::time_text()));
  mac_write_line("");
  TYXHEAD();
}

void TYXMAC_OFF() {
  if (!macst.lmacrec) return;
  if (!mac_close()) {
    anykey_with_reason(" ERROR: Could not close the macro file ", mac_error());
    return;
  }
  macst.lmacrec = false;
  TYXHEAD();
}

void TYXMAC_RUN(int mode) {
  // Opening a file for reading first closes the recording and drops its text, so playback is
  // refused here before anything is opened.
  if (macst.lmacrec) {
    TYXANYKEY(" ERROR: Can not run a macro while macro save is active. ");
    return;
  }
  if (flags.lcont) {
    TYXANYKEY(" ERROR: Can not run a macro while continuous mode is active. ");
    return;
  }
  if (mode == 1) {
    int iflag = 0;
    TYXPROMPT();
    NEWST(iflag, " Enter macro file name:  ", macst.macfile);
    if (iflag == 0) {
      TYXHEAD();
      return;
    }
  }
  if (!pc::file_exists(macname())) {
    TYXANYKEY(" ERROR: Macro file does not exist. ");
    macst.lmacrun = false;
    TYXHEAD();
    return;
  }
  if (!mac_open_read(macname())) {
    TYXANYKEY(" ERROR: Could not open the macro file ");
    macst.lmacrun = false;
    return;
  }
  macst.lmacrun = true;
  TYXHEAD();
}

// On success k is unchanged and macfile holds the bound name; each failure sets k to 0 and leaves
// macfile alone.
void TYXMAC_KEYS(int& k) {
  if (!macst.lfkeys || k < 1 || k > 10) {
    k = 0;
    return;
  }
  // The table is read beside the macro file, not in its place: a function
  // key pressed while recording is refused by the playback it starts, and
  // the recording goes on.
  MacLines table;
  if (!table.open("tyxkeys.sav")) {
    keys_disabled(" ERROR: could not open tyxkeys.sav. Macro has been disabled. ");
    k = 0;
    return;
  }
  // The lines up to the one that binds the key, looked up as any table text.
  std::string text, line;
  for (;;) {
    MacRead r = table.read_line(line, 80);
    if (r == MacRead::end) break;
    if (r == MacRead::error) {
      keys_disabled(" ERROR: could not read tyxkeys.sav. Macro has been disabled. ");
      k = 0;
      return;
    }
    text += line + "\n";
    // Reading stops at the first binding line, so a read error further down cannot disable the
    // keys.
    if (keys_binds(line, k)) break;
  }
  table.close();
  std::string name;
  switch (keys_lookup(text, k, name)) {
    case KeysFound::eof:
      keys_disabled(" ERROR: unexpected EOF in tyxkeys.sav. Macro has been disabled. ");
      k = 0;
      return;
    case KeysFound::no_name:
      TYXANYKEY(" ERROR: No file name specified for F" + fmt_I(k, 2) + " in TYXKEYS.SAV.");
      k = 0;
      return;
    case KeysFound::too_long:
      TYXANYKEY(" ERROR: The file name specified for F" + fmt_I(k, 2) + " in TYXKEYS.SAV is too long");
      k = 0;
      return;
    default:
      break;
  }
  macst.macfile = name + '\0';
}
