/*
 * Turns font requests into fontconfig patterns with family, weight, slant and an optional Chinese
 * language, applies the configuration's substitutions, and matches either the whole request or one
 * character. One FontWorld holds the configuration with the program's alias text added, plus the
 * FreeType library. Its face cache keeps each face opened, by file and index, until exit. The
 * public functions return a cached FT_Face or a file description read back from the matched
 * pattern.
 */
#include "platform/font_resolver.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/exceptions.h"

namespace platform {

namespace internal {
extern const char* const kFontAliasesConf;
}

namespace {

// One per program: our own fontconfig configuration (the system's plus the aliases) and the
// FreeType library with every face opened so far.
class FontWorld {
public:
    // A function-local static is built on first use and destroyed at exit; if the constructor
    // throws, the next call tries again.
    static FontWorld& Instance()
    {
        static FontWorld world;
        return world;
    }

    FcConfig* Config() const { return config_; }

    FT_Face Face(const std::string& file, int index)
    {
        // The lock covers only the cache and FT_New_Face; faces handed out are used without it.
        std::lock_guard<std::mutex> hold(lock_);
        const auto key = std::make_pair(file, index);
        auto it = faces_.find(key);
        if (it != faces_.end())
            return it->second;
        FT_Face face = nullptr;
        // A failed open is cached as null too, so a broken file is tried once and later calls get
        // null at once.
        if (FT_New_Face(library_, file.c_str(), index, &face) != 0)
            face = nullptr;
        faces_[key] = face;
        return face;
    }

    // Faces are released before the library that owns them, and the configuration last.
    ~FontWorld()
    {
        for (auto& [key, face] : faces_)
            if (face)
                FT_Done_Face(face);
        if (library_)
            FT_Done_FreeType(library_);
        if (config_)
            FcConfigDestroy(config_);
    }

private:
    FontWorld()
    {
        if (FT_Init_FreeType(&library_) != 0)
            throw platform::EOutOfResources("FreeType could not start");
        config_ = FcInitLoadConfigAndFonts();
        if (!config_)
            throw platform::EOutOfResources("fontconfig could not start");
        // The program's alias rules are added on top of the configuration just loaded from the
        // system; the return value is not checked.
        FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(internal::kFontAliasesConf),
                                       FcTrue);
    }

    FT_Library library_ = nullptr;
    FcConfig* config_ = nullptr;
    std::mutex lock_;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
};

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CharSetFree {
    void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

PatternPtr RequestPattern(const TFontRequest& r)
{
    PatternPtr p(FcPatternCreate());
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(r.Family.c_str()));
    FcPatternAddInteger(p.get(), FC_WEIGHT, r.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p.get(), FC_SLANT, r.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (r.Chinese)
        FcPatternAddString(p.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfig* config = FontWorld::Instance().Config();
    // Substitution runs after every request field is set so aliases see them; FcDefaultSubstitute
    // then fills what is still unset, as FcFontMatch and FcFontSort expect.
    FcConfigSubstitute(config, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    return p;
}

std::optional<TFontFile> FileOf(FcPattern* font)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return std::nullopt;
    TFontFile out;
    out.Path = reinterpret_cast<const char*>(file);
    // The return is ignored, so Index stays 0 when the pattern has no index.
    FcPatternGetInteger(font, FC_INDEX, 0, &out.Index);
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
        out.Family = reinterpret_cast<const char*>(family);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    // Demibold and heavier count as bold; any slant but roman, italic or oblique, counts as
    // italic.
    out.Bold = weight >= FC_WEIGHT_DEMIBOLD;
    out.Italic = slant != FC_SLANT_ROMAN;
    return out;
}

FT_Face FaceOf(FcPattern* font)
{
    std::optional<TFontFile> file = FileOf(font);
    return file ? FontWorld::Instance().Face(file->Path, file->Index) : nullptr;
}

PatternPtr BestMatch(const TFontRequest& request)
{
    PatternPtr p = RequestPattern(request);
    FcResult result = FcResultNoMatch;
    return PatternPtr(FcFontMatch(FontWorld::Instance().Config(), p.get(), &result));
}

// The first font of the request's fallback list that has the character, prepared for use.
PatternPtr FallbackMatch(const TFontRequest& request, uint32_t codepoint)
{
    PatternPtr p = RequestPattern(request);
    std::unique_ptr<FcCharSet, CharSetFree> wanted(FcCharSetCreate());
    FcCharSetAddChar(wanted.get(), codepoint);
    FcPatternAddCharSet(p.get(), FC_CHARSET, wanted.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetFree> set(
        FcFontSort(FontWorld::Instance().Config(), p.get(), FcFalse, nullptr, &result));
    if (!set)
        return nullptr;
    for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, codepoint))
            return PatternPtr(FcFontRenderPrepare(FontWorld::Instance().Config(), p.get(), set->fonts[i]));
    }
    return nullptr;
}

}  // namespace

std::string ResolveFontFamily(const std::string& name)
{
    // Only the family matters here, so bold, italic and Chinese are all off.
    PatternPtr font = BestMatch({name, false, false, false});
    FcChar8* family = nullptr;
    if (!font || FcPatternGetString(font.get(), FC_FAMILY, 0, &family) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(family);
}

bool FontFamilyKnown(const std::string& name)
{
    if (name.empty())
        return false;
    FcConfig* config = FontWorld::Instance().Config();
    const auto* family = reinterpret_cast<const FcChar8*>(name.c_str());
    PatternPtr p(FcPatternCreate());
    FcPatternAddString(p.get(), FC_FAMILY, family);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> only(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                     &FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, FontSetFree> installed(FcFontList(config, p.get(), only.get()));
    if (installed && installed->nfont > 0)
        return true;
    // An alias that prefers other families puts them before the name asked for.
    FcConfigSubstitute(config, p.get(), FcMatchPattern);
    FcChar8* first = nullptr;
    // After substitution, an alias for the name puts another family first; an unknown name stays
    // first and gives false.
    return FcPatternGetString(p.get(), FC_FAMILY, 0, &first) == FcResultMatch && FcStrCmpIgnoreCase(first, family) != 0;
}

FT_Face OpenFontFace(const TFontRequest& request)
{
    PatternPtr font = BestMatch(request);
    return font ? FaceOf(font.get()) : nullptr;
}

FT_Face FallbackFontFace(const TFontRequest& request, uint32_t codepoint)
{
    PatternPtr font = FallbackMatch(request, codepoint);
    return font ? FaceOf(font.get()) : nullptr;
}

std::optional<TFontFile> FindFontFile(const TFontRequest& request)
{
    PatternPtr font = BestMatch(request);
    return font ? FileOf(font.get()) : std::nullopt;
}

std::optional<TFontFile> FindFallbackFontFile(const TFontRequest& request, uint32_t codepoint)
{
    PatternPtr font = FallbackMatch(request, codepoint);
    return font ? FileOf(font.get()) : std::nullopt;
}

}  // namespace platform
