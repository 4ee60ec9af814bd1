#pragma once
// Writes the sounds stored in an uncompressed movie as raw files.
#include <string>

namespace swf {

// Writes every event sound as outPrefix + title + "_SOUND" + id + extension and every
// main-timeline sound stream as outPrefix + title + "_StreamSound" + number + extension,
// raw as the movie stores them. Title is the file title of name, or of swf when name is
// empty, without its extension. Returns true when at least one file was written; otherwise
// raises: ESwfError with the refusal messages of WalkSoundTags or "该SWF文件中未找到音频!",
// platform::EFOpenError when the movie cannot be opened, the platform's write errors.
// Each file appears under its name only when complete; files finished before a failure stay.
bool ExtractSwfSounds(const std::string& swf, const std::string& outPrefix, const std::string& name = "");

}  // namespace swf
