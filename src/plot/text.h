// Text at the beam, titles, and the plot-box layout.
#pragma once
#include <string_view>

void PHOR(std::string_view text);    // horizontal text at the beam, colour icol; beam moves right
void PVER(std::string_view text);    // vertical text, one character per line, at most 70
void RPLTXT(std::string_view text);  // screen-only text over a cleared background box
void HEAD(std::string_view name);    // name, date and time block
void TITLE(std::string_view text);   // plot title right-aligned above the frame
void GWINDO(int ncol, int nrow, int icol, int irow);
void BOXCORD(int ncol, int nrow, int icol, int irow, int& ixmin, int& ixmax, int& iymin, int& iymax);
