/*
 * Gives text layout the system's fonts through FreeType. DeviceFontCache opens each font file once
 * per bold and italic pair, and the resulting DeviceFont answers metrics, advances, hinted
 * grayscale glyph bitmaps and unscaled outlines. Every FreeType call here, and the cache map, runs
 * under the single mutex from Lock, since a face keeps its current size and glyph slot between
 * calls. Advances and bitmaps are stored per glyph and 26.6 size key, and each map is emptied
 * outright when full. FamilyOf maps Flash's generic names and picks one entry from a comma list
 * before the platform resolver looks up a file.
 */
#include "flash/text/device_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/font_resolver.h"

namespace flash {

namespace {

// Hinted glyph pictures kept per font before the cache starts over.
constexpr size_t kMaxCachedBitmaps = 4096;
// Sizes FreeType is asked for; text outside is drawn from outlines.
constexpr double kMinPixels = 0.5, kMaxPixels = 2048;

// One lock serves every DeviceFont and the font cache, so calls on different fonts also wait for
// each other.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

// The player's own FreeType library: device text is hinted with the TrueType
// instructions' full grid fitting in both directions (the older interpreter), which is
// what the reference player's device text looks like; the watermark text of the rest of
// the program keeps FreeType's default.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        // A failed start is kept as null, and Open then gives no font for any file.
        if (FT_Init_FreeType(&lib) != 0) return static_cast<FT_Library>(nullptr);
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(lib, "truetype", "interpreter-version", &version);
        return lib;
    }();
    return library;
}

// Clamps to 0.5..2048 pixels and converts to 26.6 fixed point: 12 px gives 768, 0.2 px gives 32
// and 3000 px gives 131072.
int32_t SizeKey(double pixels) { return static_cast<int32_t>(std::lround(std::clamp(pixels, kMinPixels, kMaxPixels) * 64)); }

}  // namespace

struct DeviceFont::Face {
    FT_Face face = nullptr;
    bool emboldenBold = false, slantItalic = false;
    int ascentUnits = 0, descentUnits = 0;
    int typoAscentUnits = 0, typoDescentUnits = 0;
    // The value -1 matches no key, so the first SetSize always asks FreeType.
    int32_t sizeNow = -1;
    std::map<std::pair<uint32_t, int32_t>, std::shared_ptr<const GlyphBitmap>> bitmaps;
    std::map<std::pair<uint32_t, int32_t>, double> advances;

    ~Face() {
        if (face) FT_Done_Face(face);
    }

    bool SetSize(int32_t key) {
        if (sizeNow == key) return true;
        // The height is given in 26.6 points, and a width of 0 means the same as the height. At 72
        // dpi a point is a pixel, so key is the pixel size.
        if (FT_Set_Char_Size(face, 0, key, 72, 72) != 0) return false;
        sizeNow = key;
        return true;
    }

    // Loads the hinted glyph at the current size, with the synthetic styles the file lacks.
    bool Load(uint32_t glyph) {
        // FT_LOAD_NO_BITMAP ignores embedded bitmap strikes, so every size comes from the hinted
        // outline. The slant is applied before emboldening.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
        if (slantItalic) FT_GlyphSlot_Oblique(face->glyph);
        if (emboldenBold) FT_GlyphSlot_Embolden(face->glyph);
        return true;
    }
};

DeviceFont::DeviceFont(std::unique_ptr<Face> face, std::string family) : face_(std::move(face)), family_(std::move(family)) {}
DeviceFont::~DeviceFont() = default;

int DeviceFont::Ascent(double pixels) const {
    // Rounded to whole pixels: 1854 units at 2048 per em and 12 px give 10.86, so 11. The typo
    // metrics below stay fractional.
    return static_cast<int>(std::lround(face_->ascentUnits * pixels / face_->face->units_per_EM));
}

int DeviceFont::Descent(double pixels) const {
    return static_cast<int>(std::lround(face_->descentUnits * pixels / face_->face->units_per_EM));
}

double DeviceFont::TypoAscent(double pixels) const { return face_->typoAscentUnits * pixels / face_->face->units_per_EM; }

double DeviceFont::TypoDescent(double pixels) const { return face_->typoDescentUnits * pixels / face_->face->units_per_EM; }

uint32_t DeviceFont::GlyphOf(char32_t c) const {
    std::lock_guard<std::mutex> hold(Lock());
    // FreeType gives 0, the missing-glyph index, for characters the font does not map.
    return FT_Get_Char_Index(face_->face, c);
}

double DeviceFont::Advance(uint32_t glyph, double pixels) const {
    std::lock_guard<std::mutex> hold(Lock());
    int32_t key = SizeKey(pixels);
    auto at = std::make_pair(glyph, key);
    // Sizes past FreeType's range scale the advance at the nearest size it gives.
    double beyond = pixels < kMinPixels || pixels > kMaxPixels ? pixels * 64 / key : 1;
    if (auto it = face_->advances.find(at); it != face_->advances.end()) return it->second * beyond;
    double advance = 0;
    // The 26.6 advance is rounded to whole pixels. A failed load caches 0, so that glyph and size
    // are not tried again.
    if (face_->SetSize(key) && face_->Load(glyph)) advance = std::round(face_->face->glyph->advance.x / 64.0);
    if (face_->advances.size() >= kMaxCachedBitmaps) face_->advances.clear();
    face_->advances[at] = advance;
    return advance * beyond;
}

std::shared_ptr<const GlyphBitmap> DeviceFont::Bitmap(uint32_t glyph, double pixels) const {
    std::lock_guard<std::mutex> hold(Lock());
    // Unlike Advance, sizes out of range are rendered at the clamped size, with no scaling.
    int32_t key = SizeKey(pixels);
    auto at = std::make_pair(glyph, key);
    if (auto it = face_->bitmaps.find(at); it != face_->bitmaps.end()) return it->second;
    std::shared_ptr<GlyphBitmap> out;
    if (face_->SetSize(key) && face_->Load(glyph) && FT_Render_Glyph(face_->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = face_->face->glyph->bitmap;
        // Empty glyphs such as spaces, and results that are not gray, give a null pointer, which
        // is cached as well.
        if (b.width > 0 && b.rows > 0 && b.pixel_mode == FT_PIXEL_MODE_GRAY) {
            out = std::make_shared<GlyphBitmap>();
            out->left = face_->face->glyph->bitmap_left;
            out->top = face_->face->glyph->bitmap_top;
            out->width = static_cast<int>(b.width);
            out->height = static_cast<int>(b.rows);
            out->coverage.resize(size_t(b.width) * b.rows);
            // Copied by pitch because a FreeType row can hold more bytes than its width.
            for (unsigned r = 0; r < b.rows; ++r)
                for (unsigned k = 0; k < b.width; ++k)
                    out->coverage[size_t(r) * b.width + k] = b.buffer[int(r) * b.pitch + int(k)];
        }
    }
    // Callers that hold a shared_ptr keep their bitmap after the map is cleared.
    if (face_->bitmaps.size() >= kMaxCachedBitmaps) face_->bitmaps.clear();
    face_->bitmaps[at] = out;
    return out;
}

std::vector<OutlineCommand> DeviceFont::Outline(uint32_t glyph) const {
    std::lock_guard<std::mutex> hold(Lock());
    std::vector<OutlineCommand> out;
    FT_Face face = face_->face;
    // FT_LOAD_NO_SCALE gives font units, which the sink divides by units_per_EM, so the
    // coordinates are in ems. No size is set or needed here.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return out;
    if (face_->slantItalic) FT_GlyphSlot_Oblique(face->glyph);
    // The strength is units_per_EM / 24 in integer division; for example, 85 for 2048 units per
    // em.
    if (face_->emboldenBold) FT_Outline_Embolden(&face->glyph->outline, face->units_per_EM / 24);
    struct Sink {
        std::vector<OutlineCommand>* out;
        double scale;
        bool open = false;
    } sink{&out, 1.0 / face->units_per_EM};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        // A new move_to ends the previous contour with Close. The last contour is closed after
        // decomposition.
        if (s->open) s->out->push_back({OutlineCommand::Close});
        s->open = true;
        OutlineCommand c{OutlineCommand::Move};
        c.x[0] = to->x * s->scale;
        // y is negated, turning FreeType's upward y into downward y.
        c.y[0] = -to->y * s->scale;
        s->out->push_back(c);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        OutlineCommand c{OutlineCommand::Line};
        c.x[0] = to->x * s->scale;
        c.y[0] = -to->y * s->scale;
        s->out->push_back(c);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        OutlineCommand c{OutlineCommand::Quad};
        c.x[0] = control->x * s->scale;
        c.y[0] = -control->y * s->scale;
        c.x[1] = to->x * s->scale;
        c.y[1] = -to->y * s->scale;
        s->out->push_back(c);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        OutlineCommand c{OutlineCommand::Cubic};
        const FT_Vector* p[3] = {c1, c2, to};
        for (int i = 0; i < 3; ++i) {
            c.x[i] = p[i]->x * s->scale;
            c.y[i] = -p[i]->y * s->scale;
        }
        s->out->push_back(c);
        return 0;
    };
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
    if (sink.open) out.push_back({OutlineCommand::Close});
    return out;
}

class DeviceFontCache {
public:
    static DeviceFontCache& Instance() {
        static DeviceFontCache cache;
        return cache;
    }

    // Bold and italic are part of the key because the synthetic styles are chosen per pair. A font
    // that fails to open is stored as null, so it is not opened again.
    const DeviceFont* Find(const std::optional<platform::TFontFile>& file, bool bold, bool italic) {
        if (!file) return nullptr;
        std::lock_guard<std::mutex> hold(Lock());
        auto key = std::make_tuple(file->Path, file->Index, bold, italic);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
        std::unique_ptr<DeviceFont> font = Open(*file, bold, italic);
        // The map only gains entries, so the returned pointer stays valid as long as the cache.
        return (fonts_[key] = std::move(font)).get();
    }

private:
    static std::unique_ptr<DeviceFont> Open(const platform::TFontFile& file, bool bold, bool italic) {
        FT_Library library = Library();
        FT_Face face = nullptr;
        if (!library || FT_New_Face(library, file.Path.c_str(), file.Index, &face) != 0) return nullptr;
        auto f = std::make_unique<DeviceFont::Face>();
        f->face = face;
        // f already owns face, so returning here frees it through ~Face.
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
        // Bold or italic is synthesized only when requested and the file is not already of that
        // style.
        f->emboldenBold = bold && !file.Bold;
        f->slantItalic = italic && !file.Italic;
        // The Windows metrics where the font has them: the reference player measures lines
        // the way the system's text does.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. usWinDescent is stored as a
        // positive depth, so the face's descender, which is negative below the baseline, is
        // negated to match.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            f->ascentUnits = os2->usWinAscent;
            f->descentUnits = os2->usWinDescent;
        } else {
            f->ascentUnits = face->ascender;
            f->descentUnits = -face->descender;
        }
        // The typo descender is negative below the baseline, so it is negated to a positive depth.
        if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
            f->typoAscentUnits = os2->sTypoAscender;
            f->typoDescentUnits = -os2->sTypoDescender;
        } else {
            f->typoAscentUnits = face->ascender;
            f->typoDescentUnits = -face->descender;
        }
        return std::unique_ptr<DeviceFont>(new DeviceFont(std::move(f), file.Family));
    }

    std::map<std::tuple<std::string, int, bool, bool>, std::unique_ptr<DeviceFont>> fonts_;
};

namespace {

// Flash's own names for the three generic faces.
std::optional<std::string> GenericFamily(const std::string& name) {
    // An empty name counts as sans-serif.
    if (name.empty() || name == "_sans") return "sans-serif";
    if (name == "_serif") return "serif";
    if (name == "_typewriter") return "monospace";
    return std::nullopt;
}

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A name may list fonts ("Arial,_sans"), tried in order: the first the system knows, or
// the first of a list of none it knows.
std::string ChooseFamily(const std::string& list) {
    std::string first;
    size_t at = 0;
    // At most 64 entries are examined. The test at <= list.size() lets the segment after a final
    // comma be read, and empty segments are skipped.
    for (int n = 0; n < 64 && at <= list.size(); ++n) {
        size_t comma = std::min(list.find(',', at), list.size());
        std::string name = Trimmed(list.substr(at, comma - at));
        at = comma + 1;
        if (name.empty()) continue;
        if (first.empty()) first = name;
        // A generic name wins at its place in the list: 'Foo,_serif,Arial' gives 'serif' when Foo
        // is not known.
        if (auto generic = GenericFamily(name)) return *generic;
        if (platform::FontFamilyKnown(name)) return name;
    }
    // For example, 'Foo,Bar' with neither known gives 'Foo', and a list of only commas and blanks
    // gives 'sans-serif'.
    return first.empty() ? "sans-serif" : first;
}

std::string FamilyOf(const std::string& name) {
    // Single names skip the system check and pass through unchanged unless they are generic.
    if (name.find(',') == std::string::npos) return GenericFamily(name).value_or(name);
    static std::mutex lock;
    static std::map<std::string, std::string> chosen;
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = chosen.find(name); it != chosen.end()) return it->second;
    // Comma lists are memoized because ChooseFamily asks the platform about each entry. The map is
    // emptied when it reaches 4096 names.
    if (chosen.size() >= kMaxCachedBitmaps) chosen.clear();
    return chosen[name] = ChooseFamily(name);
}

}  // namespace

const DeviceFont* FindDeviceFont(const std::string& name, bool bold, bool italic) {
    // The same bold and italic go both to the file lookup and to the cache, where they decide
    // synthetic styling.
    platform::TFontRequest request{FamilyOf(name), bold, italic, false};
    return DeviceFontCache::Instance().Find(platform::FindFontFile(request), bold, italic);
}

const DeviceFont* FindFallbackDeviceFont(const std::string& name, bool bold, bool italic, char32_t c) {
    platform::TFontRequest request{FamilyOf(name), bold, italic, false};
    // Asks the platform for a file that can show c; the result goes through the same cache as
    // FindDeviceFont.
    return DeviceFontCache::Instance().Find(platform::FindFallbackFontFile(request, c), bold, italic);
}

}  // namespace flash
