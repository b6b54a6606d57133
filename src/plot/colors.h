// Colours and the line style that belongs to each colour.
#pragma once

void SETCOLOR(int ic);  // colour ic (>= 1) with its line style
void LINE(int& istyle, int l);  // istyle out: the line style of connection code or colour l (l >= 1)
