#pragma once
// INI settings file: read whole on first use, section and key names matched without
// regard to ASCII case, unknown lines and the order of everything kept, CR LF line ends,
// a blank line before a section added to a non-empty file. UpdateFile writes the file
// back only when a value changed; nothing is written from the destructor.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class TIniFile {
public:
    static constexpr uint64_t kMaxFileBytes = 16u << 20;

    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Decimal, or hexadecimal after "$" or "0x"; anything unreadable gives the fallback.
    int64_t ReadInteger(const std::string& section, const std::string& key, int64_t fallback);
    void WriteInteger(const std::string& section, const std::string& key, int64_t value);
    // "1"/"0" written; any non-zero integer reads as true.
    bool ReadBool(const std::string& section, const std::string& key, bool fallback);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    double ReadFloat(const std::string& section, const std::string& key, double fallback);
    void WriteFloat(const std::string& section, const std::string& key, double value);

    bool SectionExists(const std::string& section);
    bool ValueExists(const std::string& section, const std::string& key);
    std::vector<std::string> ReadSection(const std::string& section);
    std::vector<std::string> ReadSections();
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    bool Modified() const { return modified_; }
    // Writes the whole file (temporary name, then rename) when something changed.
    void UpdateFile();
    // The text the file would get.
    std::string Text();
    // Takes text as if it had been read from the file (nothing is read then).
    void LoadFromText(const std::string& text);

private:
    struct Line {
        bool isEntry = false;
        std::string raw;  // kept as read for lines that are not entries
        std::string key;
        std::string value;
    };
    struct Section {
        bool hasHeader = false;
        std::string name;
        std::string rawHeader;
        std::vector<Line> lines;
    };

    void Load();
    void Parse(std::string text);
    Section* FindSection(const std::string& name);
    Line* FindEntry(Section& section, const std::string& key);

    std::string path_;
    bool loaded_ = false;
    bool modified_ = false;
    std::vector<Section> sections_;
};

// Parses an integer as the settings reader does: decimal, "$hex" or "0xhex".
bool ParseIniInteger(const std::string& text, int64_t& out);

}  // namespace platform
