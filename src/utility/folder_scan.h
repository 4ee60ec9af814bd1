#pragma once
// Recursive search of a folder tree for files whose extension is in a mask list, with
// the wait window, the stop flag and system entries skipped.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace utility {

// "*.*" matches every file, "*" files without extension, "*.ext" that extension; masks are
// separated by ",", "，", ";", "；" or blanks; letter case plays no part.
bool MatchFileMasks(const std::string& fileName, const std::string& masks);

struct TFindFilesOptions {
    std::string masks = "*.*";
    bool clearFirst = true;
    bool recursive = true;
    std::function<void(const std::string&)> onFile;
    bool fullPaths = true;
    std::string excludeMasks;
    bool showProgress = false;
    const std::vector<std::string>* excludedFolders = nullptr;
    bool groupByFolder = false;
    bool noKeepAwake = false;
};

// Adds the files found below folder to list (full paths, paths relative to folder, or
// "folder/=a.swf,b.swf" entries per folder) and their sizes to totalSize.
void FindFiles(const std::string& folder, std::vector<std::string>& list, int64_t& totalSize,
               const TFindFilesOptions& options);

}  // namespace utility
