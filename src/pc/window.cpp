// Interim: the SDL window front end lands with its own change.
#include "common/program_end.h"
#include "pc/frontend.h"

namespace pc {
std::unique_ptr<FrontEnd> make_window_frontend() { throw ProgramEnd{"the window front end is not built yet", 2}; }
}  // namespace pc
