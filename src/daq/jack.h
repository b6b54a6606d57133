// The JACK back end (a sound card behind a JACK server, PipeWire's included).
// Declared without any sound-server type, so that the choice at start can
// name it; built only where the JACK and soxr libraries are found
// (TYRAX_HAVE_JACK).
#pragma once
#include <memory>

#include "daq/backend.h"

// Opens the client (TYRAX_JACK_NAME, default tyrax), registers out, in_a and
// in_b and makes the connections of TYRAX_JACK_OUT, TYRAX_JACK_IN_A and
// TYRAX_JACK_IN_B. No server: ProgramEnd with status 1 and a message that
// says what to do; a bad port or TYRAX_VFS: ProgramEnd with status 2.
// The program's back end lives until the program ends.
AcqBackend& open_jack_backend();
// A client of its own (the tests': one per server they start).
std::unique_ptr<AcqBackend> make_jack_backend();
// The frames of the server's clock from the start of the last good single
// take (play_record_once) of a JACK back end to its end: its first cycle
// to its last. -1 for any other back end.
long once_take_frames(AcqBackend& be);
// The same for the last good record (play_record): the frames of its last
// take, first cycle to last. -1 for any other back end.
long record_take_frames(AcqBackend& be);
// The largest sample of the stream the last good single take gave the
// server, volts: after the resampler, which may overshoot the signal's own
// peak. -1 for any other back end.
double once_played_peak(AcqBackend& be);
// Whether channel 'a' or 'b' of a JACK back end is connected to nothing, so
// that it reads 0 V; false for any other back end.
bool input_unconnected(AcqBackend& be, char channel);
