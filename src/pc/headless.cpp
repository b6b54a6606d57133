// The null front end: nothing is shown, no live input; the key script is all.
#include "pc/frontend.h"

namespace pc {

namespace {
class Headless : public FrontEnd {
 public:
  void present() override {}
  bool next_input(Input&, bool) override { return false; }
  bool has_live_input() const override { return false; }
  bool has_mouse() const override { return false; }
};
}  // namespace

std::unique_ptr<FrontEnd> make_headless_frontend() { return std::make_unique<Headless>(); }

}  // namespace pc
