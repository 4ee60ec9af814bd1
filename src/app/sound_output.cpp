#include "app/sound_output.h"

#include <exception>

#include "swf/sound_extractor.h"
#include "swf/swf_decompress.h"
#include "swf/swf_kind.h"
#include "utility/folder_helpers.h"
#include "utility/path_helpers.h"

namespace app {

bool ConvertMovieSounds(const std::string& swf, const std::string& folder, std::string& err)
{
    const int kind = swf::SwfKind(swf);
    if (kind == swf::swfNone) {
        err = "不是一个合法的swf文件!";
        return false;
    }
    if (kind == swf::swfUncompressed)
        return swf::ExtractSwfSounds(swf, folder, "");

    // The copy keeps the movie's file name, so the sound files keep its title; a folder of
    // our own keeps it from meeting any other file, the movie itself included.
    const std::string work = utility::MakePrivateTempFolder("swfsound_");
    bool result = false;
    try {
        const std::string copy = work + utility::GetFileTitle(swf, true);
        swf::DecompressSwf(swf, copy);
        result = swf::ExtractSwfSounds(copy, folder, "");
    } catch (...) {
        utility::DeleteFolderSilently(work);
        throw;
    }
    utility::DeleteFolderSilently(work);
    return result;
}

}  // namespace app
