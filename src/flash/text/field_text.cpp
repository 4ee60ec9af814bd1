#include "flash/text/field_text.h"

#include <cctype>
#include <map>

namespace flash {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::map<std::string, std::string> Attributes(const std::string& tag) {
    std::map<std::string, std::string> attrs;
    size_t i = tag.find_first_of(" \t\r\n");
    while (i != std::string::npos && i < tag.size()) {
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        size_t eq = tag.find('=', i);
        if (eq == std::string::npos) break;
        std::string name = Lower(tag.substr(i, eq - i));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        size_t v = eq + 1;
        while (v < tag.size() && std::isspace(static_cast<unsigned char>(tag[v]))) ++v;
        std::string value;
        if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
            size_t end = tag.find(tag[v], v + 1);
            if (end == std::string::npos) end = tag.size();
            value = tag.substr(v + 1, end - v - 1);
            i = end + 1;
        } else {
            size_t end = tag.find_first_of(" \t\r\n", v);
            if (end == std::string::npos) end = tag.size();
            value = tag.substr(v, end - v);
            i = end;
        }
        attrs[name] = value;
    }
    return attrs;
}

std::optional<Rgba> ParseColor(const std::string& v) {
    if (v.size() != 7 || v[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    for (size_t k = 1; k < 7; ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(v[k]))) return std::nullopt;
        rgb = rgb << 4 | static_cast<uint32_t>(std::stoi(std::string(1, v[k]), nullptr, 16));
    }
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

uint8_t AlignOf(const std::string& v, uint8_t fallback) {
    std::string a = Lower(v);
    return a == "left" ? 0 : a == "right" ? 1 : a == "center" ? 2 : a == "justify" ? 3 : fallback;
}

std::string DecodeEntities(const std::string& s) {
    static const std::map<std::string, std::string> named = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t end = s.find(';', i);
        if (end == std::string::npos || end - i > 10) {
            out += s[i];
            continue;
        }
        std::string name = s.substr(i + 1, end - i - 1);
        if (auto it = named.find(Lower(name)); it != named.end()) {
            out += it->second;
        } else if (name.size() > 1 && name[0] == '#') {
            char32_t cp = 0;
            bool hex = name[1] == 'x' || name[1] == 'X';
            for (size_t k = hex ? 2 : 1; k < name.size(); ++k) {
                if (!std::isxdigit(static_cast<unsigned char>(name[k]))) break;
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(std::stoi(std::string(1, name[k]), nullptr, 16));
                if (cp > 0x10FFFF) break;
            }
            // Re-encode as UTF-8.
            if (cp < 0x80) out += static_cast<char>(cp);
            else if (cp < 0x800) { out += static_cast<char>(0xC0 | cp >> 6); out += static_cast<char>(0x80 | (cp & 63)); }
            else if (cp < 0x10000) { out += static_cast<char>(0xE0 | cp >> 12); out += static_cast<char>(0x80 | (cp >> 6 & 63)); out += static_cast<char>(0x80 | (cp & 63)); }
            else { out += static_cast<char>(0xF0 | cp >> 18); out += static_cast<char>(0x80 | (cp >> 12 & 63)); out += static_cast<char>(0x80 | (cp >> 6 & 63)); out += static_cast<char>(0x80 | (cp & 63)); }
        } else {
            out += s.substr(i, end - i + 1);
        }
        i = end;
    }
    return out;
}

}  // namespace

std::vector<TextParagraph> ParseFieldText(const std::string& text, bool html, uint8_t align) {
    std::vector<TextParagraph> paragraphs(1);
    paragraphs[0].align = align;
    auto newParagraph = [&](uint8_t a) {
        paragraphs.emplace_back();
        paragraphs.back().align = a;
    };
    if (!html) {
        std::u32string all = DecodeUtf8(text);
        std::u32string line;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == U'\r' || all[i] == U'\n') {
                paragraphs.back().runs.push_back({line});
                line.clear();
                if (all[i] == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
                newParagraph(align);
            } else {
                line.push_back(all[i]);
            }
        }
        paragraphs.back().runs.push_back({line});
        return paragraphs;
    }
    std::vector<TextRun> styles(1);  // a stack of open font styles
    bool paragraphUsed = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t end = text.find('>', i);
            if (end == std::string::npos) break;
            std::string tag = text.substr(i + 1, end - i - 1);
            i = end + 1;
            bool closing = !tag.empty() && tag[0] == '/';
            std::string name = Lower(tag.substr(closing ? 1 : 0, tag.find_first_of(" \t\r\n/") - (closing ? 1 : 0)));
            if (closing && name.empty()) name = Lower(tag.substr(1));
            if (name == "br") {
                newParagraph(paragraphs.back().align);
            } else if (name == "p" || name == "li") {
                if (!closing) {
                    uint8_t a = AlignOf(Attributes(tag)["align"], align);
                    if (paragraphUsed) newParagraph(a);
                    else paragraphs.back().align = a;
                    paragraphUsed = true;
                } else {
                    paragraphUsed = true;
                }
            } else if (name == "font" || name == "b" || name == "i" || name == "u") {
                if (closing) {
                    if (styles.size() > 1) styles.pop_back();
                    continue;
                }
                TextRun style = styles.back();
                style.text.clear();
                if (name == "b") style.bold = true;
                if (name == "i") style.italic = true;
                if (name == "font") {
                    auto attrs = Attributes(tag);
                    if (attrs.count("face")) style.face = attrs["face"];
                    if (attrs.count("color")) style.color = ParseColor(attrs["color"]);
                    if (attrs.count("size")) {
                        char* endp = nullptr;
                        double px = std::strtod(attrs["size"].c_str(), &endp);
                        if (endp != attrs["size"].c_str() && px > 0 && px < 2000) style.size = px * 20;
                    }
                }
                styles.push_back(style);
            }
            continue;
        }
        size_t next = text.find('<', i);
        if (next == std::string::npos) next = text.size();
        TextRun run = styles.back();
        run.text = DecodeUtf8(DecodeEntities(text.substr(i, next - i)));
        i = next;
        // Line breaks inside HTML text are breaks too.
        std::u32string part;
        for (char32_t c : run.text) {
            if (c == U'\r' || c == U'\n') {
                TextRun piece = run;
                piece.text = part;
                paragraphs.back().runs.push_back(piece);
                part.clear();
                newParagraph(paragraphs.back().align);
            } else {
                part.push_back(c);
            }
        }
        run.text = part;
        if (!run.text.empty()) paragraphs.back().runs.push_back(run);
        paragraphUsed = true;
    }
    return paragraphs;
}

}  // namespace flash
