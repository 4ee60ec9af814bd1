/*
 * String helpers for paths and text, all working with ASCII case and byte offsets. Name, title,
 * extension and folder are cut around the last "/" and ".". LastPos is a 1-based backward search,
 * ReplaceSubText replaces left to right, and both normalisers share NormalizeEnds.
 */
#include "utility/path_helpers.h"

#include <string_view>

#include "platform/delphi_math.h"

namespace utility {

using platform::Trim;
using platform::UpperCaseAscii;

namespace {

std::string NamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return Trim(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string GetFileTitle(const std::string& path, bool withExt)
{
    std::string name = NamePart(path);
    if (withExt)
        return name;
    const int dot = LastPos(".", name);
    // LastPos is 1-based, so dot - 1 characters keep what comes before the dot: "a.b.swf" gives
    // dot 5 and "a.b", and ".bashrc" gives dot 1 and "".
    return dot > 0 ? name.substr(0, static_cast<size_t>(dot - 1)) : name;
}

std::string GetFileExt(const std::string& path, bool withDot)
{
    std::string name = platform::LowerCaseAscii(NamePart(path));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return "";
    return withDot ? name.substr(dot) : name.substr(dot + 1);
}

std::string GetFileFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return path.substr(0, slash + 1);
}

int LastPos(const std::string& sub, const std::string& s, int start)
{
    const int l = static_cast<int>(sub.size());
    const int n = static_cast<int>(s.size());
    if (start == -1)
        start = n;
    // start is clamped so that a match starting there still fits. For sub "." in "a.b.c", start
    // stays 5 and the scan returns 4; a sub longer than s leaves start below 1 and gives 0.
    if (start >= n - l + 1)
        start = n - l + 1;
    const std::string us = UpperCaseAscii(s), usub = UpperCaseAscii(sub);
    for (int p = start; p >= 1; --p)
        if (us.compare(static_cast<size_t>(p - 1), static_cast<size_t>(l), usub) == 0)
            return p;
    return 0;
}

std::string ReplaceSubText(const std::string& s, const std::string& oldText, const std::string& newText, int flags)
{
    if (oldText.empty())
        return s;
    const bool ignoreCase = flags & rfIgnoreCase;
    // Upper-casing ASCII keeps the length, so an offset found in search also cuts rest. Both are
    // trimmed past each match, so replaced text is never searched again.
    std::string search = ignoreCase ? UpperCaseAscii(s) : s;
    const std::string pattern = ignoreCase ? UpperCaseAscii(oldText) : oldText;
    std::string rest = s;
    std::string result;
    while (!search.empty()) {
        const size_t p = search.find(pattern);
        if (p == std::string::npos) {
            result += rest;
            return result;
        }
        result += rest.substr(0, p) + newText;
        rest.erase(0, p + oldText.size());
        if (!(flags & rfReplaceAll)) {
            result += rest;
            return result;
        }
        search.erase(0, p + oldText.size());
    }
    return result + rest;
}

std::string ReplaceAllText(const std::string& s, const std::string& oldText, const std::string& newText)
{
    return ReplaceSubText(s, oldText, newText, rfReplaceAll | rfIgnoreCase);
}

namespace {

std::string NormalizeEnds(std::string_view p, bool touchStart, bool leading, bool trailing)
{
    // Only one "/" is removed at each end. Example: "//srv/share" through NormalizeUncPath is
    // absolute, loses one slash and gets it back, so it keeps "//"; "/home/u/out/" without
    // trailing gives "/home/u/out".
    const bool absolute = !p.empty() && p.front() == '/';
    // Work on the body between the two ends, then put the ends back as asked.
    bool startSlash = absolute;
    if (touchStart && leading)
        startSlash = true;
    if (p.size() > 0 && p.front() == '/')
        p.remove_prefix(1);
    if (!p.empty() && p.back() == '/')
        p.remove_suffix(1);
    std::string out;
    out.reserve(p.size() + 2);
    if (startSlash)
        out.push_back('/');
    out.append(p);
    if (trailing && (out.empty() || out.back() != '/'))
        out.push_back('/');
    // A bare separator means no folder at all, unless it is the root of an absolute path.
    if (out == "/" && !absolute)
        return std::string();
    return out;
}

}  // namespace

std::string NormalizeFolderPath(const std::string& path, bool leading, bool trailing)
{
    return NormalizeEnds(Trim(path), true, leading, trailing);
}

std::string NormalizeUncPath(const std::string& path, bool trailing)
{
    return NormalizeEnds(Trim(path), false, false, trailing);
}

std::string JoinStr(const std::string& a, const std::string& b, const std::string& separator)
{
    if (!a.empty() && !b.empty())
        return a + separator + b;
    // When both are empty the result is "".
    return a.empty() ? b : a;
}

}  // namespace utility
