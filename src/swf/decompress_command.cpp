/*
 * Runs the decompress command: refuses a file SwfKind does not call compressed, asks for a
 * destination, writes the uncompressed copy with DecompressSwf, then reports success.
 */
#include "swf/decompress_command.h"

#include "swf/swf_decompress.h"
#include "swf/swf_kind.h"
#include "utility/user_dialogs.h"
#include "utility/utility_unit.h"

namespace swf {

void DecompressMovieCommand(const std::string& movieFile)
{
    if (SwfKind(movieFile) != swfCompressed) {
        utility::MsgBox("文件不是压缩的swf文件");
        return;
    }
    std::string destination;
    // A cancelled dialog or an empty name ends the command without a message.
    if (!utility::UserDialogs().ChooseSaveFile("*.swf|*.swf", "swf", destination) || destination.empty())
        return;
    DecompressSwf(movieFile, destination);
    utility::MsgBox("解压缩成功!");
}

}  // namespace swf
