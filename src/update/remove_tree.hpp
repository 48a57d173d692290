#pragma once
// Removing a staging entry with everything in it, walking by folder
// descriptors: a link met anywhere is removed itself, never followed, and no
// depth of folders is too deep.
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.hpp"

namespace update {

// An open folder descriptor, closed at the end of its scope; -1 when the
// folder couldn't be opened.
struct OpenFolder {
  int fd = -1;
  explicit OpenFolder(int adopted) : fd(adopted) {}
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
};

// Opens a folder for listing; a link at the path is refused unless followed.
OpenFolder open_folder(const std::filesystem::path& path, files::Links links = files::Links::Refuse);

// One entry of a folder as its listing gives it.
struct Child {
  std::string name;
  unsigned char type = 0;  // a DT_ value; DT_UNKNOWN when the file system doesn't say
};

// The entries of the open folder `dir` other than "." and "..", from the
// first; the listing stops at the first error.
std::vector<Child> children(int dir);

// Whether the entry is a folder itself (a link to one is not).
bool is_folder(int parent, const Child& entry);

// Removes the entry of the open folder `parent`, and when it is a folder
// everything in it. Best effort: what can't be removed stays and the rest
// goes; true when the entry is gone.
bool remove_tree(int parent, const Child& entry);

}  // namespace update
