// What a front end gives the PC layer: a way to show the screen and a source
// of live input. Private to src/pc.
#pragma once
#include <memory>

#include "pc/keyscript.h"

namespace pc {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Shows the current screen if it changed.
  virtual void present() = 0;
  // Next live input (key, click, motion, break, close). wait: sleep until one
  // arrives or a short while has passed (without spinning), so that callers
  // see a SIGINT in between. Returns false when there is none; a front end
  // without live input (headless) always returns false.
  virtual bool next_input(Input& in, bool wait) = 0;
  virtual bool has_live_input() const = 0;
  virtual bool has_mouse() const = 0;
  // Holds the pointer (hidden, kept inside, relative motion) or lets it go;
  // nothing to hold without a window.
  virtual void capture_pointer(bool on) { (void)on; }
};

std::unique_ptr<FrontEnd> make_headless_frontend();
// Throws ProgramEnd (status 2) when no window can be opened.
std::unique_ptr<FrontEnd> make_window_frontend();

}  // namespace pc
