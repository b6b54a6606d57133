// Scratch directory (TMP) and the scratch units 26, 27, 28.
#pragma once

void TYXTMP();
