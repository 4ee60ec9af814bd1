#pragma once
// Finding and opening fonts: fontconfig with the program's own aliases for the Windows font
// names, FreeType faces cached for the life of the program.
#include <cstdint>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace imaging {

// The family fontconfig picks for a font name under the program's aliases.
std::string ResolveFontFamily(const std::string& name);

namespace internal {

struct TFontRequest {
    std::string Family;
    bool Bold = false;
    bool Italic = false;
    bool Chinese = false;  // the GB2312 character set asks for a font that covers Chinese
};

// The face for the request; null when fontconfig finds nothing at all.
FT_Face OpenFace(const TFontRequest& request);
// A face of the request's fallback list that has the character, or null.
FT_Face FallbackFace(const TFontRequest& request, uint32_t codepoint);

}  // namespace internal

}  // namespace imaging
