// A default file name from the clock: hhmmssMM.DDY and a NUL.
#include <cstring>
#include <string>

#include "pc/system.h"
#include "ui/ui.h"
#include "ui/uitext.h"

void FILENM(char* name, int n) {
  std::memset(name, ' ', n);
  std::string s = filenm_text(pc::date_text(), pc::time_text());
  s.push_back('\0');
  std::memcpy(name, s.data(), std::min<std::size_t>(s.size(), static_cast<std::size_t>(n)));
}
