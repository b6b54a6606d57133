// The DISK_I/O commands on measurement data: Sv_data (TYXSA, with the MATLAB
// form TYXSM) and Rd_data (TYXRE).
#pragma once
#include "common/text.h"

void TYXSA();
void TYXRE();
// Writes the time records of the current measurement as a Level-4 MAT-file
// named name + ".mat"; on return name holds that file name (NUL-ended) and
// fname the base name with a NUL. The buffers are as they were.
void TYXSM(Text<20>& name);

// The current measurement as a data file (the arrays of its a/d mode).
struct DataFile;
DataFile df_current();
