#pragma once
// The sound output of a conversion: the movie's sound files, from a compressed movie by way
// of an uncompressed copy in a private temporary folder.
#include <string>

namespace app {

// Writes the sound files of the movie swf into folder (ending in "/"), named after the movie's
// title. A compressed movie is first inflated into a new private temporary folder under its
// own file name; that folder is removed afterwards, also when a step fails, and nothing
// outside it is touched. Returns false with err "不是一个合法的swf文件!" for a file that is no
// movie; raises the decompression's and the extraction's errors.
bool ConvertMovieSounds(const std::string& swf, const std::string& folder, std::string& err);

}  // namespace app
