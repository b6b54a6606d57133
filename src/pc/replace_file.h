// The safe save: how every file the program writes replaces the one before it.
#pragma once
#include <string>
#include <string_view>

namespace pc {

enum class Saved {
  done,     // the file holds the bytes
  refused,  // the user may not write it (write-protected, read-only file system or directory,
            // where it does not exist yet): nothing changed
  failed,   // it could not be written (no such directory, not a file, disk full); the old file is whole
};

// Writes bytes as the whole new contents of the file name.
//
// - The new contents go to a temporary file in the directory of the file
//   (of the link's final target when name is a symbolic link, so the link
//   stays and what it points to is updated), are synced, and are renamed over
//   the file. The temporary file is unnamed while it is written (O_TMPFILE);
//   it gets a name only for the rename, or from the start on a file system
//   without unnamed files. A save that fails or is killed leaves the old file.
// - An existing file keeps its permission bits (and, where allowed, its owner).
// - A writable file in a directory that cannot take a temporary file (or
//   that does not let this user rename over it: another user's file in a
//   sticky directory) is rewritten in place, as a plain open would; room for
//   the new contents is reserved first, so a full disk fails before the old
//   bytes go. A new file in such a directory is refused.
// - Writable means what the user sees in the permission bits: the system
//   grants write access and at least one write bit is set. A file (or
//   directory) with no write bit counts as write-protected even for a user the
//   system would let through (root), as an editor would ask before it wrote.
Saved replace_file(const std::string& name, std::string_view bytes);

}  // namespace pc
