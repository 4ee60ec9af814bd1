#pragma once
// Finding and opening fonts: fontconfig with the program's own aliases for the Windows font
// names, FreeType faces cached for the life of the program.
#include <cstdint>
#include <optional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

// The family fontconfig picks for a font name under the program's aliases.
std::string ResolveFontFamily(const std::string& name);
// Whether the system has fonts of the name: a family installed, or a name an alias (the
// program's or the system's) stands another family in for. Unknown names are those that
// fontconfig would only answer with its default.
bool FontFamilyKnown(const std::string& name);

struct TFontRequest {
    std::string Family;
    bool Bold = false;
    bool Italic = false;
    bool Chinese = false;  // the GB2312 character set asks for a font that covers Chinese
};

// The face for the request; null when fontconfig finds nothing at all. Faces live as long
// as the program and belong to the thread that uses the program's own text drawing.
FT_Face OpenFontFace(const TFontRequest& request);
// A face of the request's fallback list that has the character, or null.
FT_Face FallbackFontFace(const TFontRequest& request, uint32_t codepoint);

// The file (and face index in it) that fontconfig picks for the request, for callers that
// open faces with a FreeType library of their own.
struct TFontFile {
    std::string Path;
    int Index = 0;
    std::string Family;
    bool Bold = false, Italic = false;  // what the file itself is
};
std::optional<TFontFile> FindFontFile(const TFontRequest& request);
// The file of the request's fallback list that has the character.
std::optional<TFontFile> FindFallbackFontFile(const TFontRequest& request, uint32_t codepoint);

}  // namespace platform
