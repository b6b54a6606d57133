/*
 * Supplies a prompt's value from the macro file during playback. NEWPLAY reads lines until one
 * starts with the wanted tag. A line starting with "#e" returns false with iflag 0 and leaves the
 * macro running; the other false returns go through NEWPLAY_FAIL, which ends playback.
 */
#include "app/newplay.h"

#include "app/state.h"
#include "app/ui.h"
#include "macro/macfile.h"

void NEWPLAY_FAIL(const char* message, int& iflag) {
  TYXANYKEY(message);
  macst.lmacrun = false;
  mac_close();
  TYXHEAD();
  iflag = 0;
}

bool NEWPLAY(const char* tag, int maxlen, const PlayMsgs& msgs, std::string& rec, int& iflag) {
  for (;;) {
    std::string line;
    if (mac_read_line(line, maxlen) != MacRead::ok) {
      NEWPLAY_FAIL(msgs.cannot_read, iflag);
      return false;
    }
    if (line.compare(0, 1, ".") == 0) {
      NEWPLAY_FAIL(msgs.menu_key, iflag);
      return false;
    }
    if (line.compare(0, 2, "#e") == 0) {
      iflag = 0;
      return false;
    }
    static const char* const tags[3] = {"#r", "#i", "#s"};
    const char* const wrong[3] = {msgs.tag_r, msgs.tag_i, msgs.tag_s};
    for (int t = 0; t < 3; ++t) {
      if (line.compare(0, 2, tags[t]) != 0) continue;
      if (line.compare(0, 2, tag) == 0) {
        // The whole line is handed over, tag included, and iflag is not touched.
        rec = line;
        return true;
      }
      NEWPLAY_FAIL(wrong[t], iflag);
      return false;
    }
    // Any other line (a comment, a menu name) is passed over.
  }
}
