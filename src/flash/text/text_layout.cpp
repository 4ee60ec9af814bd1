#include "flash/text/text_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace flash {

namespace {

// Characters past this many are not laid out: no field shows more.
constexpr size_t kMaxLaidCharacters = 200000;
// Tab stops every this many pixels where the paragraph sets none.
constexpr double kDefaultTabInterval = 36;
// Room a bulleted paragraph keeps before its text, in ems.
constexpr double kBulletRoom = 3;
// Embedded fonts without layout data: ascent and descent as parts of the size.
constexpr double kPlainAscent = 0.9, kPlainDescent = 0.2;

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

const FontCharacter* FontWithId(const Movie& movie, uint16_t id) {
    const Character* c = id ? movie.Find(id) : nullptr;
    return c ? std::get_if<FontCharacter>(c) : nullptr;
}

const FontCharacter* EmbeddedFont(const TextFormat& format, const FieldSettings& field, const Movie& movie) {
    const FontCharacter* own = FontWithId(movie, field.fontId);
    if (own && !own->glyphs.empty() && (format.font.empty() || SameName(own->font.name, format.font)) &&
        own->font.bold == format.bold && own->font.italic == format.italic)
        return own;
    const FontCharacter* named = nullptr;
    for (const auto& [id, character] : movie.dictionary) {
        const auto* font = std::get_if<FontCharacter>(character.get());
        if (!font || font->glyphs.empty() || !SameName(font->font.name, format.font)) continue;
        if (font->font.bold == format.bold && font->font.italic == format.italic) return font;
        if (!named) named = font;
    }
    if (named) return named;
    return own && !own->glyphs.empty() && SameName(own->font.name, format.font) ? own : nullptr;
}

// One character ready for line breaking.
struct Item {
    size_t text = 0;
    char32_t c = 0;
    LaidFont font;
    uint32_t glyph = 0;
    bool hasGlyph = false;
    double advance = 0, ascent = 0, descent = 0;
    const TextFormat* format = nullptr;
};

class Layouter {
public:
    Layouter(const FormattedText& text, const FieldSettings& field, const Movie& movie)
        : text_(text), field_(field), movie_(movie) {}

    TextLayout Run() {
        const std::u32string& all = text_.Text();
        size_t limit = std::min(all.size(), kMaxLaidCharacters);
        double y = kTextGutter;
        size_t start = 0;
        while (true) {
            size_t end = std::min(text_.ParagraphEnd(start), limit);
            LayParagraph(start, end, y);
            if (end >= limit) break;
            start = end + 1;
            if (start >= limit && !(start == all.size() && all.back() == U'\r')) break;
        }
        // A single line counts its leading; between lines only the gaps do.
        double height = 0;
        for (size_t i = 0; i < out_.lines.size(); ++i) {
            const LaidLine& l = out_.lines[i];
            height += l.ascent + l.descent + (i + 1 < out_.lines.size() || out_.lines.size() == 1 ? l.leading : 0);
        }
        // Empty text has no height, though it lays out an empty line, except where the
        // caret stands on it.
        out_.textHeight = all.empty() && !field_.input ? 0 : std::max(0.0, height);
        return std::move(out_);
    }

private:
    LaidFont FontFor(const TextFormat& f) {
        if (cachedFormat_ == &f) return cachedFont_;
        cachedFormat_ = &f;
        cachedFont_ = ResolveFont(f, field_, movie_);
        return cachedFont_;
    }

    void Metrics(const LaidFont& font, double size, double& ascent, double& descent) const {
        if (font.device) {
            ascent = font.device->Ascent(size);
            descent = font.device->Descent(size);
        } else if (font.embedded && font.embedded->font.hasLayout && font.embedded->font.emSquare > 0) {
            ascent = std::trunc(font.embedded->font.ascent * size * 20 / font.embedded->font.emSquare) / 20;
            descent = std::trunc(font.embedded->font.descent * size * 20 / font.embedded->font.emSquare) / 20;
        } else {
            ascent = size * kPlainAscent;
            descent = size * kPlainDescent;
        }
    }

    Item Measure(size_t index, char32_t c, const TextFormat& format) {
        Item item;
        item.text = index;
        item.c = c;
        item.format = &format;
        item.font = FontFor(format);
        Metrics(item.font, format.size, item.ascent, item.descent);
        char32_t shown = field_.password ? U'*' : c;
        if (shown == U'\t') return item;  // placed at its tab stop
        if (const FontCharacter* font = item.font.embedded) {
            auto it = shown <= 0xFFFF ? font->glyphOfCode.find(static_cast<uint16_t>(shown)) : font->glyphOfCode.end();
            if (it != font->glyphOfCode.end() && it->second < font->glyphs.size()) {
                item.glyph = it->second;
                item.hasGlyph = true;
                double em = font->font.emSquare > 0 ? font->font.emSquare : 1024;
                // The reference player keeps advances in whole twips, dropping the rest.
                double advance = it->second < font->font.advances.size() ? font->font.advances[it->second] * format.size / em
                                                                           : format.size / 2;
                item.advance = std::trunc(advance * 20) / 20;
            }
        } else if (const DeviceFont* font = item.font.device) {
            uint32_t glyph = font->GlyphOf(shown);
            if (!glyph && shown > U' ') {
                if (const DeviceFont* other = FindFallbackDeviceFont(format.font, format.bold, format.italic, shown)) {
                    if (uint32_t g = other->GlyphOf(shown)) {
                        item.font.device = other;
                        glyph = g;
                    }
                }
            }
            item.glyph = glyph;
            item.hasGlyph = true;
            item.advance = item.font.device->Advance(glyph, format.size);
            out_.deviceText = true;
        }
        if (item.hasGlyph) item.advance += format.letterSpacing;
        return item;
    }

    // Where a tab at x moves the text to. Past a paragraph's last tab stop a tab moves it
    // no further; only a paragraph without stops has them at the default interval.
    double TabStop(double x, const TextFormat& p) const {
        for (double stop : p.tabStops)
            if (stop > x) return stop;
        if (!p.tabStops.empty()) return x;
        return (std::floor(x / kDefaultTabInterval) + 1) * kDefaultTabInterval;
    }

    void LayParagraph(size_t start, size_t end, double& y) {
        const TextFormat& p = text_.FormatAt(start);
        items_.clear();
        const std::u32string& all = text_.Text();
        for (size_t i = start; i < end; ++i) items_.push_back(Measure(i, all[i], text_.FormatAt(i)));
        ApplyKerning();
        size_t i = 0;
        bool first = true;
        do {
            double indent = first ? p.indent : 0;
            double bulletRoom = p.bullet ? p.size * kBulletRoom : 0;
            double left = kTextGutter + p.leftMargin + p.blockIndent + indent + bulletRoom;
            // Lines fill the field up to its right edge; only the left gutter is taken off.
            double avail = field_.width - kTextGutter - p.leftMargin - p.rightMargin - p.blockIndent - indent - bulletRoom;
            // Greedy breaking after spaces; a word longer than the line breaks where it must.
            double x = 0;
            size_t j = i, lastBreak = SIZE_MAX;
            while (j < items_.size()) {
                double advance = Advance(j, x, left, p);
                // Words wrap before the right gutter.
                if (field_.wordWrap && j > i && !IsSpace(items_[j].c) && x + advance > avail - kTextGutter + 1e-9) {
                    if (lastBreak != SIZE_MAX && lastBreak > i) j = lastBreak;
                    break;
                }
                x += advance;
                // A tab joins what stands on either side of it: lines break at spaces only.
                if (IsSpace(items_[j].c) && items_[j].c != U'\t') lastBreak = j + 1;
                ++j;
            }
            if (j == i && j < items_.size()) ++j;  // at least one character a line
            EmitLine(i, j, start, left, avail, j >= items_.size(), first && p.bullet, p, y);
            i = j;
            first = false;
        } while (i < items_.size());
    }

    static bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

    double Advance(size_t j, double x, double left, const TextFormat& p) const {
        if (items_[j].c == U'\t') return std::max(0.0, TabStop(x + left - kTextGutter, p) - (left - kTextGutter) - x);
        return items_[j].advance;
    }

    void ApplyKerning() {
        for (size_t k = 0; k + 1 < items_.size(); ++k) {
            const Item& a = items_[k];
            const Item& b = items_[k + 1];
            if (!a.format->kerning || !a.font.embedded || a.font.embedded != b.font.embedded || !a.hasGlyph || !b.hasGlyph ||
                a.format->size != b.format->size)
                continue;
            const FontData& font = a.font.embedded->font;
            auto it = font.kerning.find({static_cast<uint16_t>(a.c), static_cast<uint16_t>(b.c)});
            if (it != font.kerning.end() && font.emSquare > 0) items_[k].advance += it->second * a.format->size / font.emSquare;
        }
    }

    void EmitLine(size_t i, size_t j, size_t paragraphStart, double left, double avail, bool lastOfParagraph, bool bullet,
                  const TextFormat& p, double& y) {
        LaidLine line;
        line.bullet = bullet;
        line.leading = p.leading;
        if (i == j) {
            LaidFont font = FontFor(text_.FormatAt(paragraphStart));
            Metrics(font, text_.FormatAt(paragraphStart).size, line.ascent, line.descent);
            if (font.device) out_.deviceText = true;
            line.begin = line.end = items_.empty() ? paragraphStart : items_[i < items_.size() ? i : items_.size() - 1].text;
        } else {
            line.begin = items_[i].text;
            line.end = items_[j - 1].text + 1;
            for (size_t k = i; k < j; ++k) {
                line.ascent = std::max(line.ascent, items_[k].ascent);
                line.descent = std::max(line.descent, items_[k].descent);
            }
        }
        // Positions along the line; trailing spaces hang past its width.
        std::vector<double> xs(j - i);
        double x = 0, width = 0;
        size_t spaces = 0, trailing = j;
        while (trailing > i && IsSpace(items_[trailing - 1].c)) --trailing;
        for (size_t k = i; k < j; ++k) {
            xs[k - i] = x;
            x += Advance(k, x, left, p);
            if (k < trailing) {
                width = x;
                if (IsSpace(items_[k].c)) ++spaces;
            }
        }
        // Letter spacing after the last character does not widen the line.
        if (trailing > i && items_[trailing - 1].hasGlyph) width -= items_[trailing - 1].format->letterSpacing;
        // Alignment keeps clear of the right gutter too.
        double extra = avail - kTextGutter - width, offset = 0, stretch = 0;
        bool device = false;
        for (size_t k = i; k < j; ++k) device = device || items_[k].font.device;
        switch (p.align) {
        case TextAlign::Right: offset = std::max(0.0, extra); break;
        case TextAlign::Center: offset = std::max(0.0, extra / 2); break;
        case TextAlign::Justify:
            if (!lastOfParagraph && spaces > 0 && extra > 0) stretch = extra / spaces;
            break;
        default: break;
        }
        if (device) offset = std::floor(offset);
        line.left = left + offset;
        line.width = width + (stretch > 0 ? extra : 0);
        line.top = y;
        line.baseline = y + line.ascent;
        // Glyph runs: characters in a row with one font, size, colour and underline.
        double shift = 0;
        for (size_t k = i; k < j; ++k) {
            const Item& item = items_[k];
            double gx = line.left + xs[k - i] + shift;
            bool stretched = stretch > 0 && IsSpace(item.c) && k < trailing;
            if (stretched) shift += stretch;
            if (!item.hasGlyph || item.font.Empty()) {
                // A space the font lacks still takes the room justification gives it.
                if (stretched) line.boxes.push_back({item.text, gx, stretch});
                continue;
            }
            line.boxes.push_back({item.text, gx, item.advance + (stretched ? stretch : 0)});
            const TextFormat& f = *item.format;
            bool same = !line.runs.empty() && line.runs.back().font.embedded == item.font.embedded &&
                        line.runs.back().font.device == item.font.device && line.runs.back().size == f.size &&
                        line.runs.back().color == f.color && line.runs.back().underline == f.underline;
            if (!same) {
                GlyphRun run;
                run.font = item.font;
                run.size = f.size;
                run.color = f.color;
                run.underline = f.underline;
                run.x0 = gx;
                line.runs.push_back(std::move(run));
            }
            GlyphRun& run = line.runs.back();
            if (!IsSpace(item.c)) run.glyphs.push_back({item.glyph, gx, item.text});
            run.x1 = gx + item.advance;
        }
        if (bullet) AddBullet(line, paragraphStart, left, p);
        // The text's width counts the line's trailing spaces, but not where alignment put it.
        double full = x;
        if (j > i && items_[j - 1].hasGlyph) full -= items_[j - 1].format->letterSpacing;
        out_.textWidth = std::max(out_.textWidth, left - kTextGutter + std::max(line.width, full));
        y += line.ascent + line.descent + line.leading;
        out_.lines.push_back(std::move(line));
    }

    // A bulleted paragraph's first line shows a bullet in the room kept before its text.
    void AddBullet(LaidLine& line, size_t paragraphStart, double left, const TextFormat& p) {
        Item bullet = Measure(paragraphStart, U'\u2022', p);
        if (!bullet.hasGlyph || bullet.font.Empty()) return;
        GlyphRun run;
        run.font = bullet.font;
        run.size = p.size;
        run.color = text_.FormatAt(paragraphStart).color;
        run.x0 = left - p.size * kBulletRoom;
        run.x1 = run.x0 + bullet.advance;
        run.glyphs.push_back({bullet.glyph, run.x0, paragraphStart});
        line.runs.insert(line.runs.begin(), std::move(run));
    }

    const FormattedText& text_;
    const FieldSettings& field_;
    const Movie& movie_;
    TextLayout out_;
    std::vector<Item> items_;
    const TextFormat* cachedFormat_ = nullptr;
    LaidFont cachedFont_;
};

}  // namespace

LaidFont ResolveFont(const TextFormat& format, const FieldSettings& field, const Movie& movie) {
    LaidFont font;
    if (field.embedFonts) font.embedded = EmbeddedFont(format, field, movie);
    else font.device = FindDeviceFont(format.font, format.bold, format.italic);
    return font;
}

size_t TextLayout::VisibleEnd(size_t scroll, double fieldHeight) const {
    if (scroll >= lines.size()) return lines.size();
    double origin = lines[scroll].top;
    size_t end = scroll + 1;
    while (end < lines.size() && lines[end].Bottom() - origin + kTextGutter <= fieldHeight - kTextGutter + 1e-9) ++end;
    return end;
}

size_t TextLayout::MaxScroll(double fieldHeight) const {
    if (lines.empty()) return 0;
    // The text ends where its height ends: the empty line after a closing paragraph end
    // takes no room, and a single line keeps its leading.
    size_t n = lines.size();
    if (n > 1 && lines.back().begin == lines.back().end && lines.back().runs.empty()) --n;
    double bottom = lines.front().top;
    for (size_t i = 0; i < n; ++i)
        bottom += lines[i].ascent + lines[i].descent + (i + 1 < n || n == 1 ? lines[i].leading : 0);
    size_t scroll = lines.size() - 1;
    while (scroll > 0 && bottom - lines[scroll - 1].top + kTextGutter <= fieldHeight - kTextGutter + 1e-9) --scroll;
    return scroll;
}

TextLayout LayOutText(const FormattedText& text, const FieldSettings& field, const Movie& movie) {
    return Layouter(text, field, movie).Run();
}

}  // namespace flash
