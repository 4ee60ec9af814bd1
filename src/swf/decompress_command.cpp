#include "swf/decompress_command.h"

#include "imaging/user_dialogs.h"
#include "imaging/utility_unit.h"
#include "swf/swf_decompress.h"
#include "swf/swf_kind.h"

namespace swf {

void DecompressMovieCommand(const std::string& movieFile)
{
    if (SwfKind(movieFile) != swfCompressed) {
        imaging::MsgBox("文件不是压缩的swf文件");
        return;
    }
    std::string destination;
    if (!imaging::UserDialogs().ChooseSaveFile("*.swf|*.swf", "swf", destination) || destination.empty())
        return;
    DecompressSwf(movieFile, destination);
    imaging::MsgBox("解压缩成功!");
}

}  // namespace swf
