// The JACK and soxr functions the JACK back end, its probe and the JACK
// tests call, each forwarded to the libraries opened together at the first
// of them (libjack.so.0 and libsoxr.so.0, or the files TYRAX_LIB_JACK and
// TYRAX_LIB_SOXR name), so that only a run on a sound server maps them;
// under pw-jack the loader finds PipeWire's libjack as it would at start.
// The program is not linked with either: a function the back end starts to
// use that is not in this list is an undefined reference at link time. The
// list is the one in src/daq/README.md.
#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <soxr.h>

#include <cstdarg>
#include <cstddef>
#include <iterator>

#include "pc/dynlib.h"

#define TYRAX_JACK_FUNCTIONS(X)                                                                       \
  X(jack_activate) X(jack_client_close) X(jack_client_name_size) X(jack_client_open) X(jack_connect)   \
  X(jack_deactivate) X(jack_free) X(jack_get_buffer_size) X(jack_get_client_name) X(jack_get_ports)    \
  X(jack_get_sample_rate) X(jack_last_frame_time) X(jack_on_info_shutdown) X(jack_on_shutdown) X(jack_port_by_name)           \
  X(jack_port_get_all_connections) X(jack_port_get_buffer) X(jack_port_get_latency_range)              \
  X(jack_port_is_mine) X(jack_port_name) X(jack_port_register) X(jack_recompute_total_latencies)       \
  X(jack_ringbuffer_create) X(jack_ringbuffer_free) X(jack_ringbuffer_read)                            \
  X(jack_ringbuffer_read_space) X(jack_ringbuffer_reset) X(jack_ringbuffer_write)                      \
  X(jack_ringbuffer_write_space) X(jack_set_error_function) X(jack_set_info_function)                  \
  X(jack_set_process_callback) X(jack_set_xrun_callback)
#define TYRAX_SOXR_FUNCTIONS(X) X(soxr_create) X(soxr_delete) X(soxr_oneshot) X(soxr_process) X(soxr_quality_spec)

namespace {

// The libraries' own functions, typed as their headers declare them.
struct JackTable {
#define X(f) decltype(&::f) f;
  TYRAX_JACK_FUNCTIONS(X)
  TYRAX_SOXR_FUNCTIONS(X)
#undef X
};

const JackTable& lib() {
  // Both at the first call, so that a resampler that is missing is said at
  // the start of the back end, not in the middle of a measurement; the
  // process callback only ever finds the table filled.
  static const JackTable table = [] {
#define X(f) #f,
    static const char* const jack_names[] = {TYRAX_JACK_FUNCTIONS(X)};
    static const char* const soxr_names[] = {TYRAX_SOXR_FUNCTIONS(X)};
#undef X
    void* jack_addr[std::size(jack_names)];
    void* soxr_addr[std::size(soxr_names)];
    pc::open_library("the JACK library", "TYRAX_LIB_JACK", "libjack.so.0", jack_names, jack_addr,
                     std::size(jack_names));
    pc::open_library("the soxr resampler library", "TYRAX_LIB_SOXR", "libsoxr.so.0", soxr_names, soxr_addr,
                     std::size(soxr_names));
    JackTable t;
    std::size_t i = 0;
#define X(f) t.f = reinterpret_cast<decltype(t.f)>(jack_addr[i++]);
    TYRAX_JACK_FUNCTIONS(X)
#undef X
    i = 0;
#define X(f) t.f = reinterpret_cast<decltype(t.f)>(soxr_addr[i++]);
    TYRAX_SOXR_FUNCTIONS(X)
#undef X
    return t;
  }();
  return table;
}

}  // namespace

extern "C" {

int jack_activate(jack_client_t* c) { return lib().jack_activate(c); }
int jack_client_close(jack_client_t* c) { return lib().jack_client_close(c); }
int jack_client_name_size(void) { return lib().jack_client_name_size(); }
// The one variadic function: its only optional argument is the server's name,
// there when the options say JackServerName.
jack_client_t* jack_client_open(const char* name, jack_options_t options, jack_status_t* status, ...) {
  const JackTable& t = lib();
  if (!(options & JackServerName)) return t.jack_client_open(name, options, status);
  va_list ap;
  va_start(ap, status);
  const char* server = va_arg(ap, const char*);
  va_end(ap);
  return t.jack_client_open(name, options, status, server);
}
int jack_connect(jack_client_t* c, const char* src, const char* dst) { return lib().jack_connect(c, src, dst); }
int jack_deactivate(jack_client_t* c) { return lib().jack_deactivate(c); }
void jack_free(void* p) { lib().jack_free(p); }
jack_nframes_t jack_get_buffer_size(jack_client_t* c) { return lib().jack_get_buffer_size(c); }
char* jack_get_client_name(jack_client_t* c) { return lib().jack_get_client_name(c); }
const char** jack_get_ports(jack_client_t* c, const char* name_pattern, const char* type_pattern, unsigned long flags) {
  return lib().jack_get_ports(c, name_pattern, type_pattern, flags);
}
jack_nframes_t jack_get_sample_rate(jack_client_t* c) { return lib().jack_get_sample_rate(c); }
jack_nframes_t jack_last_frame_time(const jack_client_t* c) { return lib().jack_last_frame_time(c); }
void jack_on_info_shutdown(jack_client_t* c, JackInfoShutdownCallback cb, void* arg) {
  lib().jack_on_info_shutdown(c, cb, arg);
}
void jack_on_shutdown(jack_client_t* c, JackShutdownCallback cb, void* arg) { lib().jack_on_shutdown(c, cb, arg); }
jack_port_t* jack_port_by_name(jack_client_t* c, const char* name) { return lib().jack_port_by_name(c, name); }
const char** jack_port_get_all_connections(const jack_client_t* c, const jack_port_t* p) {
  return lib().jack_port_get_all_connections(c, p);
}
void* jack_port_get_buffer(jack_port_t* p, jack_nframes_t n) { return lib().jack_port_get_buffer(p, n); }
void jack_port_get_latency_range(jack_port_t* p, jack_latency_callback_mode_t mode, jack_latency_range_t* range) {
  lib().jack_port_get_latency_range(p, mode, range);
}
int jack_port_is_mine(const jack_client_t* c, const jack_port_t* p) { return lib().jack_port_is_mine(c, p); }
const char* jack_port_name(const jack_port_t* p) { return lib().jack_port_name(p); }
jack_port_t* jack_port_register(jack_client_t* c, const char* name, const char* type, unsigned long flags,
                                unsigned long buffer_size) {
  return lib().jack_port_register(c, name, type, flags, buffer_size);
}
int jack_recompute_total_latencies(jack_client_t* c) { return lib().jack_recompute_total_latencies(c); }
jack_ringbuffer_t* jack_ringbuffer_create(size_t sz) { return lib().jack_ringbuffer_create(sz); }
void jack_ringbuffer_free(jack_ringbuffer_t* rb) { lib().jack_ringbuffer_free(rb); }
size_t jack_ringbuffer_read(jack_ringbuffer_t* rb, char* dest, size_t cnt) { return lib().jack_ringbuffer_read(rb, dest, cnt); }
size_t jack_ringbuffer_read_space(const jack_ringbuffer_t* rb) { return lib().jack_ringbuffer_read_space(rb); }
void jack_ringbuffer_reset(jack_ringbuffer_t* rb) { lib().jack_ringbuffer_reset(rb); }
size_t jack_ringbuffer_write(jack_ringbuffer_t* rb, const char* src, size_t cnt) {
  return lib().jack_ringbuffer_write(rb, src, cnt);
}
size_t jack_ringbuffer_write_space(const jack_ringbuffer_t* rb) { return lib().jack_ringbuffer_write_space(rb); }
void jack_set_error_function(void (*func)(const char*)) { lib().jack_set_error_function(func); }
void jack_set_info_function(void (*func)(const char*)) { lib().jack_set_info_function(func); }
int jack_set_process_callback(jack_client_t* c, JackProcessCallback cb, void* arg) {
  return lib().jack_set_process_callback(c, cb, arg);
}
int jack_set_xrun_callback(jack_client_t* c, JackXRunCallback cb, void* arg) {
  return lib().jack_set_xrun_callback(c, cb, arg);
}

soxr_t soxr_create(double irate, double orate, unsigned nchan, soxr_error_t* e, soxr_io_spec_t const* io,
                   soxr_quality_spec_t const* q, soxr_runtime_spec_t const* rt) {
  return lib().soxr_create(irate, orate, nchan, e, io, q, rt);
}
void soxr_delete(soxr_t s) { lib().soxr_delete(s); }
soxr_error_t soxr_process(soxr_t s, soxr_in_t in, size_t ilen, size_t* idone, soxr_out_t out, size_t olen,
                          size_t* odone) {
  return lib().soxr_process(s, in, ilen, idone, out, olen, odone);
}
soxr_error_t soxr_oneshot(double irate, double orate, unsigned nchan, soxr_in_t in, size_t ilen, size_t* idone,
                          soxr_out_t out, size_t olen, size_t* odone, soxr_io_spec_t const* io,
                          soxr_quality_spec_t const* q, soxr_runtime_spec_t const* rt) {
  return lib().soxr_oneshot(irate, orate, nchan, in, ilen, idone, out, olen, odone, io, q, rt);
}
soxr_quality_spec_t soxr_quality_spec(unsigned long recipe, unsigned long flags) {
  return lib().soxr_quality_spec(recipe, flags);
}

}  // extern "C"
