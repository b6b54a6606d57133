// The safe save: how every file the program writes replaces the one before it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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
// - The temporary name is ours beyond doubt: ".NAME.tyrax-PID-XXXXXX" (NAME the
//   file's name, at most kTempStemMax characters of it, PID the saving process,
//   six letters or digits). A save killed between naming and renaming leaves
//   that name behind; the next save of the file removes every such name whose
//   process is no longer running, and nothing else.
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

// The system's reason (an errno value) the last save that was not done was
// refused or failed; 0 after a save that was done, or when the system gave
// none (a name that is no regular file). As the DOS extended error, it holds
// until the next save.
int last_save_error();
// The reason as a person reads it ("No space left on device"); empty for 0.
std::string save_reason(int err);
// "NAME: not written (REASON)" for a save that was refused or failed: the
// system's reason of the last save, or, when it gave none, "write-protected"
// for a refusal and "not a file" for a failure.
std::string save_message(const std::string& name, Saved st);

constexpr std::size_t kTempStemMax = 200;  // of the file's name in its temporary name

// The temporary name's pattern for target: true when name (a name in the
// target's directory) is one of ours for target, with its process in pid.
bool is_temp_name_of(const std::string& target, std::string_view name, long& pid);

// Files saved together, whole or not at all: each one's bytes written to its
// temporary file beside it and synced at stage() (as replace_file writes
// them, with the same checks and results), and all renamed over their
// targets at commit(), once every one is written; the names remove() gave
// (members an earlier set had and this one has not) are removed after the
// renames. A stage or remove that is not done removes the temporaries of
// the set and leaves every file as it was; so does a set destroyed before
// its commit. What replace_file would rewrite in place is rewritten at the
// commit, before the renames, and only once room for every such file has
// been reserved: a full disk there changes nothing. What a kill can leave:
// between the renames, some files new and the rest old, each one whole;
// during a rewrite in place, that file torn (new bytes from the front, old
// ones after them); before a removal, the old member beside the new set.
// Only a rename or removal that fails at the commit (the system's, of a file
// already written beside its target) leaves the files renamed before it new
// and the rest as they were.
class FileSet {
 public:
  FileSet();
  ~FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // Writes bytes as name's new contents, not yet in place. After a stage
  // that is not done the set takes nothing more (every later call fails).
  Saved stage(const std::string& name, std::string_view bytes);
  // Marks name, when it is a regular file, for removal at the commit (the
  // caller has made sure it is one of the set's own); no such name is done
  // at once. Its directory must take the change (else refused).
  Saved remove(const std::string& name);
  // Puts every staged file in place.
  Saved commit();
  // The name of the stage or commit that was not done (last_save_error has
  // its reason); empty after one that was.
  const std::string& failed_name() const { return failed_name_; }

 private:
  struct Staged;
  void drop();  // removes the temporaries not yet renamed
  std::vector<Staged> staged_;
  std::string failed_name_;
  bool broken_ = false;  // a stage not done, or the commit made
};

// Test seams. before_rename runs once the temporary file is named, just
// before the rename (a test stops or kills the saver there; for a FileSet
// once, before its first rename). write_fault, when not 0, is the errno
// every write of a save fails with (a full disk is ENOSPC; an empty file is
// still made, as on a full disk); when 0, the environment variable
// TYRAX_SAVE_FAULT (an errno number) gives it, so that end-to-end runs can
// fill the disk. fault_at, when not 0, limits the fault to the writes of the
// fault_at-th save (counted from 1 over replace_file and FileSet::stage,
// from the process's start or the last call of this); when 0, the variable
// TYRAX_SAVE_FAULT_AT gives it, and without either every save fails.
void set_save_test_hooks(void (*before_rename)(), int write_fault, long fault_at = 0);
// Runs step before each change a FileSet's commit makes to the files: each
// piece of a rewrite in place (and its cut to length), each rename, each
// removal; a test kills the saver there. nullptr: none. The environment
// variable TYRAX_SAVE_KILL_AT=N kills the process (SIGKILL) at the N-th
// such point of its run.
void set_save_kill_point_hook(void (*step)());

}  // namespace pc
