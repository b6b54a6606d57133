// tyxlive's run: the options, the back end's stream, the engine, the frames out.
#pragma once
#include <string>

#include "daq/backend.h"
#include "tyxlive/engine.h"

// backend: the one to stream on; null: the one TYRAX_ADC chooses. Returns
// the exit status: 0 done, 1 the back end failed, 2 bad input.
int tyxlive_main(int argc, const char* const* argv, AcqBackend* backend);

// One frame as one line of JSON (no newline).
std::string frame_json(const LiveFrame& f, double full_scale);
