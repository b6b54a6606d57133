// Macro playback for the value editors: the next value record of the kind an
// editor expects, read from the macro file.
#pragma once
#include <string>

#include "ui/macrec.h"

struct PlayMsgs {
  const char* cannot_read;  // the line cannot be read (end of file included) or converted
  const char* menu_key;     // a "." line
  const char* tag_r;        // a real record where it is not expected (nullptr where it is)
  const char* tag_i;        // an integer record
  const char* tag_s;        // a text record
};

// Returns true with the record (the whole line) when a value record of kind
// (real, integer or text) was found. Otherwise iflag is 0: either an escape
// record was read, or the message of the failure was shown and playback ended.
bool newplay(MacLine kind, int maxlen, const PlayMsgs& msgs, std::string& rec, int& iflag);
// Ends playback after a record that cannot be converted.
void newplay_fail(const char* message, int& iflag);
