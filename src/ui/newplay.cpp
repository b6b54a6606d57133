/*
 * Reads macro lines until one settles the outcome: the wanted record, an escape, or a failure that
 * ends playback. iflag is written only when newplay returns false, so the caller sets it to 1
 * beforehand.
 */
#include "ui/newplay.h"

#include "state/state.h"
#include "ui/macfile.h"
#include "ui/ui.h"

void newplay_fail(const char* message, int& iflag) {
  TYXANYKEY(message);
  // With lmacrun cleared, the next value entry asks at the keyboard instead of reading the closed
  // macro file.
  macst.lmacrun = false;
  mac_close();
  TYXHEAD();
  iflag = 0;
}

bool newplay(MacLine kind, int maxlen, const PlayMsgs& msgs, std::string& rec, int& iflag) {
  for (;;) {
    std::string line;
    if (mac_read_line(line, maxlen) != MacRead::ok) {
      newplay_fail(msgs.cannot_read, iflag);
      return false;
    }
    MacLine k = mac_line_kind(line);
    if (k == MacLine::key) {
      newplay_fail(msgs.menu_key, iflag);
      return false;
    }
    if (k == MacLine::escape) {
      iflag = 0;
      return false;
    }
    // Stays nullptr for lines that hold no value, which lets the loop go on to the next line.
    const char* wrong = k == MacLine::real ? msgs.tag_r
                        : k == MacLine::integer ? msgs.tag_i
                        : k == MacLine::text ? msgs.tag_s
                        : nullptr;
    if (k == kind) {
      rec = line;
      return true;
    }
    if (wrong) {
      newplay_fail(wrong, iflag);
      return false;
    }
    // Any other line (a comment, a menu name, a pause) is passed over.
  }
}
