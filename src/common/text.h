// Text<N>: a text of exactly N characters, blank padded, with a NUL after
// the last one so that it can be handed to routines that stop at a NUL.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
struct Text {
  char c[N + 1];

  Text() { clear(); }
  Text(std::string_view s) { assign(s); }  // NOLINT: implicit: a string stands wherever a text is asked for
  Text& operator=(std::string_view s) { assign(s); return *this; }
  template <std::size_t M>
  Text& operator=(const Text<M>& o) { assign(o.view()); return *this; }

  // Assignment: truncate on the right or pad with blanks.
  void assign(std::string_view s) {
    std::size_t k = s.size() < N ? s.size() : N;
    std::memcpy(c, s.data(), k);
    std::memset(c + k, ' ', N - k);
    c[N] = '\0';
  }
  void clear() { std::memset(c, ' ', N); c[N] = '\0'; }

  static constexpr std::size_t size() { return N; }
  std::string_view view() const { return {c, N}; }
  // Length without trailing blanks (LEN_TRIM).
  std::size_t len_trim() const {
    std::size_t k = N;
    while (k > 0 && c[k - 1] == ' ') --k;
    return k;
  }
  std::string trimmed() const { return std::string(c, len_trim()); }
  // Up to the first NUL or the last non-blank, whichever comes first: what is drawn.
  std::string shown() const {
    std::size_t k = 0;
    while (k < N && c[k] != '\0') ++k;
    while (k > 0 && c[k - 1] == ' ') --k;
    return std::string(c, k);
  }
  const char* c_str() const { return c; }

  char& operator()(int i) { return c[i - 1]; }             // 1-based
  char operator()(int i) const { return c[i - 1]; }
  char& operator[](std::size_t k) { return c[k]; }         // 0-based
  char operator[](std::size_t k) const { return c[k]; }

  // Substring c(i:j), 1-based and inclusive.
  std::string_view sub(int i, int j) const { return {c + i - 1, static_cast<std::size_t>(j - i + 1)}; }
  void set_sub(int i, int j, std::string_view s) {
    std::size_t w = static_cast<std::size_t>(j - i + 1);
    for (std::size_t k = 0; k < w; ++k) c[i - 1 + k] = k < s.size() ? s[k] : ' ';
  }

  // Comparison: the shorter operand is padded with blanks.
  bool operator==(std::string_view s) const {
    std::size_t n = s.size() > N ? s.size() : N;
    for (std::size_t k = 0; k < n; ++k) {
      char a = k < N ? c[k] : ' ';
      char b = k < s.size() ? s[k] : ' ';
      if (a != b) return false;
    }
    return true;
  }
  template <std::size_t M>
  bool operator==(const Text<M>& o) const { return *this == o.view(); }
};
