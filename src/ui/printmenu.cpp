// A menu line with the key letters (its capitals) in the menu-key colour.
#include <string>

#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/rplcel.h"
#include "ui/ui.h"

void PRINTMENU(std::string_view line) {
  std::string run;
  std::size_t n = line.size() < 75 ? line.size() : 75;
  for (std::size_t k = 0; k < n && line[k] != '\0'; ++k) {
    char c = line[k];
    if (c < 'A' || c > 'Z') {
      run.push_back(c);
      continue;
    }
    if (!run.empty()) rplcel(run);
    run.clear();
    SETCOLOR(colors.icolmap(kColorMenuKey));
    rplcel(std::string(1, c));
    SETCOLOR(colors.icolmap(kColorFore));
  }
  if (!run.empty()) rplcel(run);
}
