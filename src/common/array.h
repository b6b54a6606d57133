// Array views that let each formula use the index base its text counts in:
// a(i) is 1-based (samples, colour-map entries), a[k] is 0-based (packed
// spectrum positions b[0..n+1]). Bounds are checked when TYRAX_BOUNDS is set.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(TYRAX_BOUNDS)
#define TYRAX_CHECK_INDEX(k, n)                                                       \
  do {                                                                               \
    if ((k) < 0 || (k) >= (n)) {                                                     \
      std::fprintf(stderr, "array index %ld out of range 0..%ld\n", (long)(k), (long)(n) - 1); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)
#else
#define TYRAX_CHECK_INDEX(k, n) ((void)0)
#endif

template <class T>
class Vec {
 public:
  Vec() = default;
  Vec(T* p, long n) : p_(p), n_(n) {}
  T& operator()(long i) const { TYRAX_CHECK_INDEX(i - 1, n_); return p_[i - 1]; }
  T& operator[](long k) const { TYRAX_CHECK_INDEX(k, n_); return p_[k]; }
  T* data() const { return p_; }
  long size() const { return n_; }
  // The view starting at 1-based element i, running to the end of the storage.
  Vec from(long i) const { return Vec(p_ + (i - 1), n_ - (i - 1)); }
  T* begin() const { return p_; }
  T* end() const { return p_ + n_; }

 private:
  T* p_ = nullptr;
  long n_ = 0;
};

// A fixed array that owns its storage, with the same two index forms.
template <class T, long N>
struct Arr {
  T v[N] = {};
  T& operator()(long i) { TYRAX_CHECK_INDEX(i - 1, N); return v[i - 1]; }
  const T& operator()(long i) const { TYRAX_CHECK_INDEX(i - 1, N); return v[i - 1]; }
  T& operator[](long k) { TYRAX_CHECK_INDEX(k, N); return v[k]; }
  const T& operator[](long k) const { TYRAX_CHECK_INDEX(k, N); return v[k]; }
  static constexpr long size() { return N; }
  T* data() { return v; }
  const T* data() const { return v; }
  Vec<T> view() { return Vec<T>(v, N); }
  T* begin() { return v; }
  T* end() { return v + N; }
};
