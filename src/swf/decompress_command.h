#pragma once
// The Flash control's context-menu command "swf压缩格式文件解压缩" (s1 in the original
// main window): writes an uncompressed copy of a compressed movie the user chose.
#include <string>

namespace swf {

// movieFile is the file the window's open dialog returned ("*.swf|*.swf", default
// extension "swf"); the window does not call this when that dialog is cancelled.
// Not a compressed movie: "文件不是压缩的swf文件" and nothing else. Otherwise asks for
// the destination through the save dialog ("*.swf|*.swf", "swf", empty name; cancel does
// nothing), writes the copy and shows "解压缩成功!". Errors reach the caller as exceptions,
// and the success message is then not shown.
void DecompressMovieCommand(const std::string& movieFile);

}  // namespace swf
