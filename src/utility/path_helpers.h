#pragma once
// Names and text: splitting paths into folder, title and extension, normalising
// folder paths, replacing text. Paths are POSIX: "/" separates, ":" is a plain character.
#include <string>

namespace utility {

// Replace flags of ReplaceSubText.
enum : int { rfReplaceAll = 1, rfIgnoreCase = 2 };

// The name after the last "/", trimmed; without WithExt everything from its last "." is cut.
std::string GetFileTitle(const std::string& path, bool withExt);
// The name's extension in lower case ("" when it has no "."), with or without the dot.
std::string GetFileExt(const std::string& path, bool withDot);
// The part up to and including the last "/"; "" when the path has no folder part.
std::string GetFileFolder(const std::string& path);
// Last 1-based position at or before start (-1 = end) where sub occurs in s, ignoring ASCII
// case; 0 when not found.
int LastPos(const std::string& sub, const std::string& s, int start = -1);
std::string ReplaceSubText(const std::string& s, const std::string& oldText, const std::string& newText, int flags);
std::string ReplaceAllText(const std::string& s, const std::string& oldText, const std::string& newText);
// Trimmed folder path with one leading and one trailing "/" added or removed. The root of
// an absolute path is always kept, so "/home/u/out" never turns into a relative path.
std::string NormalizeFolderPath(const std::string& path, bool leading, bool trailing);
// The same without touching the start of the path.
std::string NormalizeUncPath(const std::string& path, bool trailing);
// a + separator + b, leaving out the separator when either side is empty.
std::string JoinStr(const std::string& a, const std::string& b, const std::string& separator);

}  // namespace utility
