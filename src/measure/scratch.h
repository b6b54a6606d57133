// Scratch directory (TMP) and the three scratch files: the stimulus, xa, xb.
//
// TYXTMP decides once, at program start, where the scratch files go: the
// directory named by TMP (cut to 16 characters, a "/" appended unless it
// ends in "\", ":" or "/") when a scratch file can be made there, otherwise
// the current directory. The choice is left in scrdir (state/state.h).
//
// A scratch file keeps no name: it is created exclusively (an
// existing file or link of that name is never followed or overwritten; a
// unique name beside it is taken instead) and its name is removed at once,
// so it disappears when it is closed or the program ends. From its creation
// to its close the program holds a lock (flock) on it: a program killed in
// the moment between creation and removal leaves an empty file of that name
// that no one holds, and the next start removes it (scratch_remove_stale).
//
// Contents are sequential records, as the users read and write them: a
// count record (one integer) and a value record (reals). Writing a record
// ends the file after it. A failing read or write ends the program.
#pragma once

void TYXTMP();
// Removes the scratch files a killed run left in the scratch directory TYXTMP
// chose: empty regular files of this user, named $$$$$$$1.tmp to $$$$$$$3.tmp
// (or one of those with the six characters of a unique name after it), that
// no running program holds locked. Anything else of those names stays.
void scratch_remove_stale();

enum : int {
  kUnitChirp = 26,  // the chirp waveform, open for the whole run
  kUnitXa = 27,     // copy of xa (time view, editor, MATLAB export)
  kUnitXb = 28,     // copy of xb
};

// Opens the unit as a scratch file in the scratch directory; an open unit
// is closed first. False when no file can be created (nothing is open).
bool scratch_open(int unit);
void scratch_close(int unit);  // deletes it; nothing when not open
bool scratch_is_open(int unit);
void scratch_close_all();
void scratch_rewind(int unit);

// The count record n, then the value record x[0..n-1].
void scratch_write(int unit, const float* x, int n);
// The count record, then the first n values of the value record into x
// (n < 0: as many as the count says). Returns the count read.
int scratch_read(int unit, float* x, int n);
