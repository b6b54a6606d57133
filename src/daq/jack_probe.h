// The delay of a loop made inside the JACK graph (a client's output feeding
// its own input), measured rather than assumed: jackd hands it on one server
// period later, PipeWire's JACK one period more. Declared without any
// sound-server type; built with the JACK back end (TYRAX_HAVE_JACK).
#pragma once
#include <string>

struct GraphLoop {
  bool measured = false;  // false: no clean arrival was seen (server gone, xruns throughout)
  long period = 0;        // the server period the probe ran at, samples
  long arrival = 0;       // samples from a sample played to its arrival on the input
  long reported = 0;      // the capture latency the server reports on the probe's input, samples
  // The samples the loop lags beyond the one period every server's loop has
  // and the latency the server reports for it: 0 on jackd, one period on
  // PipeWire's JACK.
  long extra() const { return arrival - period - reported; }
};

// Opens a client of its own (`name`-probe) on the server the program uses,
// wires its output to its own input and plays an impulse every eight
// periods until two arrivals in a row agree with no xrun between them; the
// client is closed again. The program's own ports and connections are not
// touched.
GraphLoop probe_graph_loop(const std::string& name);
