// The bounded read: how every reader of a user's file takes it in whole.
#pragma once
#include <cstddef>
#include <string>

namespace pc {

enum class ReadFault {
  none,         // bytes holds the whole file
  cannot_open,  // no such file, no read permission (err says which)
  not_regular,  // a directory, a FIFO, a device, a socket: nothing is read from it
  too_large,    // more than max_bytes, by its size or by what it gave while it was read
  read_error,   // opened, but a read failed (err says why); bytes holds what came before
};

struct FileRead {
  ReadFault fault = ReadFault::none;
  int err = 0;             // the errno of cannot_open and read_error, else 0
  bool directory = false;  // not_regular: the name is a directory's
  std::string bytes;
  explicit operator bool() const { return fault == ReadFault::none; }
};

// Reads the file path names, whole, when it is a regular file of at most
// max_bytes.
//
// - The open never waits: a FIFO without a writer is opened without blocking
//   and refused, as is anything else that is not a regular file (what a
//   symbolic link finally points to counts). The open is checked after it is
//   made, on the open file, so no other file can take the name's place between
//   the check and the read.
// - A file larger than max_bytes is refused before a byte is read; one that
//   grows past max_bytes while it is read is refused when it does, so no more
//   than max_bytes + 1 bytes are ever held.
FileRead read_regular_file(const std::string& path, std::size_t max_bytes);

}  // namespace pc
