/*
 * Holds a settings file as parsed sections of lines, so rewriting keeps comments, blank lines and
 * header text. Load runs once on first access and treats a missing file as empty, and lookups of
 * sections and keys ignore ASCII case. Writers set modified_ only when content changes, and
 * UpdateFile then writes Text back with CRLF line ends. Integers read as decimal or as
 * hexadecimal, the latter as 32-bit patterns.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace platform {

namespace {
const char* const kBom = "\xEF\xBB\xBF";
}  // namespace

bool ParseIniInteger(const std::string& text, int64_t& out)
{
    std::string t = Trim(text);
    bool negative = false;
    size_t i = 0;
    // The sign comes before any base marker, so "-$10" reads as -16.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing after the sign or marker, as in "", "-" or "$", fails.
    if (i >= t.size())
        return false;
    uint64_t v = 0;
    auto res = std::from_chars(t.data() + i, t.data() + t.size(), v, base);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return false;
    // Hex values wider than 32 bits take the plain 64-bit path: "-$FFFFFFFF" is 1, while
    // "$100000000" is 4294967296.
    if (base == 16 && v <= 0xFFFFFFFFull) {
        // Hexadecimal text is a 32-bit two's-complement pattern: "$FFFFFFFF" reads as -1.
        const int64_t pattern = static_cast<int32_t>(static_cast<uint32_t>(v));
        out = negative ? -pattern : pattern;
        return true;
    }
    // This also rejects the magnitude of INT64_MIN, so "-9223372036854775808" fails.
    if (v > static_cast<uint64_t>(INT64_MAX))
        return false;
    out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

void TIniFile::Load()
{
    if (loaded_)
        return;
    // The flag is set before reading so a throw below is not retried on the next access; sections_
    // then holds only the empty leading section.
    loaded_ = true;
    sections_.clear();
    sections_.push_back(Section{});  // lines before the first section
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0)
        return;  // a missing file is an empty one
    if (S_ISDIR(st.st_mode))
        throw EFOpenError("Cannot open settings file \"" + path_ + "\": is a directory");
    std::vector<uint8_t> data;
    try {
        data = ReadWholeFile(path_, kMaxFileBytes);
    } catch (const EReadError&) {
        throw EReadError("Settings file too large: \"" + path_ + "\"");
    }
    Parse(std::string(data.begin(), data.end()));
}

void TIniFile::LoadFromText(const std::string& text)
{
    loaded_ = true;
    // Unlike Load, this always replaces what was read or written before and clears the modified
    // flag.
    modified_ = false;
    sections_.clear();
    sections_.push_back(Section{});
    Parse(text);
}

void TIniFile::Parse(std::string text)
{
    if (text.compare(0, 3, kBom) == 0)
        text.erase(0, 3);
    size_t pos = 0;
    while (pos < text.size()) {
        // Lines split on LF with a trailing CR dropped, so CRLF and LF files parse alike, and a
        // last line without a newline is kept.
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string trimmed = Trim(line);
        // A trimmed line in brackets opens a section; rawHeader keeps the untrimmed line so Text
        // writes it back as it was.
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            Section s;
            s.hasHeader = true;
            s.name = Trim(trimmed.substr(1, trimmed.size() - 2));
            s.rawHeader = line;
            sections_.push_back(std::move(s));
            continue;
        }
        Line l;
        l.raw = line;
        const size_t eq = line.find('=');
        // Lines starting with ';' or '#', lines without '=', and blank lines stay raw. An entry
        // splits at the first '=', so "a=b=c" has key "a" and value "b=c".
        if (!trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#' && eq != std::string::npos) {
            l.isEntry = true;
            l.key = Trim(line.substr(0, eq));
            l.value = Trim(line.substr(eq + 1));
        }
        sections_.back().lines.push_back(std::move(l));
    }
}

TIniFile::Section* TIniFile::FindSection(const std::string& name)
{
    Load();
    for (Section& s : sections_)
        if (s.hasHeader && SameTextAscii(s.name, name))
            return &s;
    return nullptr;
}

TIniFile::Line* TIniFile::FindEntry(Section& section, const std::string& key)
{
    for (Line& l : section.lines)
        if (l.isEntry && SameTextAscii(l.key, key))
            return &l;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback)
{
    Section* s = FindSection(section);
    if (!s)
        return fallback;
    Line* l = FindEntry(*s, key);
    return l ? l->value : fallback;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Section* s = FindSection(section);
    if (!s) {
        // When the file holds anything already, a blank line goes before the new header.
        bool nonEmpty = false;
        for (const Section& existing : sections_)
            if (existing.hasHeader || !existing.lines.empty())
                nonEmpty = true;
        if (nonEmpty)
            sections_.back().lines.push_back(Line{});
        Section fresh;
        fresh.hasHeader = true;
        fresh.name = section;
        fresh.rawHeader = "[" + section + "]";
        sections_.push_back(std::move(fresh));
        s = &sections_.back();
    }
    // Writing the same value again leaves modified_ alone, so UpdateFile skips the write.
    if (Line* l = FindEntry(*s, key)) {
        if (l->value != value) {
            l->value = value;
            modified_ = true;
        }
        return;
    }
    Line l;
    l.isEntry = true;
    l.key = key;
    l.value = value;
    // After the section's last entry, so blank lines that separate sections stay at the end.
    size_t at = s->lines.size();
    // Example: lines "a=1", "", "" give at = 1, so the new entry follows "a=1".
    while (at > 0 && !s->lines[at - 1].isEntry && Trim(s->lines[at - 1].raw).empty())
        --at;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    modified_ = true;
}

int64_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int64_t fallback)
{
    int64_t v;
    // A missing value and one that does not parse both give fallback.
    return ParseIniInteger(ReadString(section, key, ""), v) ? v : fallback;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int64_t value)
{
    WriteString(section, key, IntToStr(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool fallback)
{
    // Any nonzero integer reads as true; text that is not an integer, such as "true", gives
    // fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double fallback)
{
    return TryStrToFloat(ReadString(section, key, "")).value_or(fallback);
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(const std::string& section) { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key)
{
    Section* s = FindSection(section);
    return s && FindEntry(*s, key);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section)
{
    std::vector<std::string> keys;
    if (Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry)
                keys.push_back(l.key);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections()
{
    Load();
    std::vector<std::string> names;
    for (const Section& s : sections_)
        if (s.hasHeader)
            names.push_back(s.name);
    return names;
}

void TIniFile::EraseSection(const std::string& section)
{
    Load();
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (it->hasHeader && SameTextAscii(it->name, section)) {
            // Only the first section of that name is removed, with all its lines.
            sections_.erase(it);
            modified_ = true;
            return;
        }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    Section* s = FindSection(section);
    if (!s)
        return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (it->isEntry && SameTextAscii(it->key, key)) {
            s->lines.erase(it);
            modified_ = true;
            return;
        }
}

std::string TIniFile::Text()
{
    Load();
    std::string out;
    for (const Section& s : sections_) {
        if (s.hasHeader)
            out += s.rawHeader + "\r\n";
        for (const Line& l : s.lines)
            out += (l.isEntry ? l.key + "=" + l.value : l.raw) + "\r\n";
    }
    // Content that itself starts like a byte-order mark keeps it behind a real one.
    if (out.compare(0, 3, kBom) == 0)
        out.insert(0, kBom);
    return out;
}

void TIniFile::UpdateFile()
{
    // Nothing is written unless a write, erase or delete changed content since loading or the last
    // update.
    if (!modified_)
        return;
    const std::string text = Text();
    WriteWholeFile(path_, text.data(), text.size());
    modified_ = false;
}

}  // namespace platform
