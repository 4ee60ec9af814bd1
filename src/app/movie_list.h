#pragma once
// The batch list's rule for adding movies: a file already listed is not listed again.
#include <functional>
#include <string>
#include <vector>

namespace ui {
class TListBox;
}

namespace app {

// What identifies a movie file in the list: its canonical path when it can be resolved,
// else the absolute path made lexically normal. Paths are compared case-sensitively: on
// this system "A.swf" and "a.swf" are two files.
std::string MoviePathKey(const std::string& path);

// Adds every path of paths, in order, that names no file the list already holds (nor one
// added before it); beforeEach runs before each path is looked at. Returns how many were added.
int AddMoviePaths(ui::TListBox& list, const std::vector<std::string>& paths,
                  const std::function<void()>& beforeEach = nullptr);

}  // namespace app
