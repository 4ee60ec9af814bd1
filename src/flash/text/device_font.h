#pragma once
// Fonts of the system for text that names a font the movie does not carry ("device
// fonts"), found through fontconfig under the program's aliases. The reference player lays
// device text out with the hinted font at the text's pixel size: whole-pixel ascent and
// descent, whole-pixel advances, and glyph pictures hinted by the font's own instructions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flash {

// A glyph's coverage picture at one size; left and top place it from the pen position on
// the baseline (top counts rows above the baseline).
struct GlyphBitmap {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;  // width * height, 255 = covered
};

// A glyph's outline in ems (1 = the font size), y growing downwards.
struct OutlineCommand {
    enum Kind : uint8_t { Move, Line, Quad, Cubic, Close } kind;
    double x[3] = {}, y[3] = {};
};

class DeviceFont {
public:
    ~DeviceFont();
    DeviceFont(const DeviceFont&) = delete;
    DeviceFont& operator=(const DeviceFont&) = delete;

    const std::string& Family() const { return family_; }
    // Whole pixels above and below the baseline at a size.
    int Ascent(double pixels) const;
    int Descent(double pixels) const;
    // The font's typographic ascent and descent at a size, unrounded: what the text
    // engine's lines measure.
    double TypoAscent(double pixels) const;
    double TypoDescent(double pixels) const;
    // The font's glyph for a character; 0 when it has none.
    uint32_t GlyphOf(char32_t c) const;
    // Whole-pixel advance of the hinted glyph at a size.
    double Advance(uint32_t glyph, double pixels) const;
    // The hinted picture of the glyph at a size (null for an empty glyph).
    std::shared_ptr<const GlyphBitmap> Bitmap(uint32_t glyph, double pixels) const;
    std::vector<OutlineCommand> Outline(uint32_t glyph) const;

private:
    friend class DeviceFontCache;
    struct Face;
    explicit DeviceFont(std::unique_ptr<Face> face, std::string family);

    std::unique_ptr<Face> face_;
    std::string family_;
};

// The device font for a name as text fields give it ("_sans", "_serif", "_typewriter" or
// a family name); null only when the system has no font at all. Fonts live as long as the
// program and may be used from any thread.
const DeviceFont* FindDeviceFont(const std::string& name, bool bold, bool italic);
// A font of the name's fallback list that has the character, for characters the named font
// lacks; null when none has it.
const DeviceFont* FindFallbackDeviceFont(const std::string& name, bool bold, bool italic, char32_t c);

}  // namespace flash
