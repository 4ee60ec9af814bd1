// The shared corpus's manifests and the ratchet lists of cases that pass, as both corpus
// tests read them.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The rows of a tab-separated manifest after its header, those with at least minFields fields.
inline std::vector<std::vector<std::string>> ReadManifestRows(const std::filesystem::path& path, size_t minFields) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if (f.size() >= minFields) rows.push_back(std::move(f));
    }
    return rows;
}

// The case ids of a passing list; blank lines and # comments left out.
inline std::set<std::string> ReadPassingList(const std::filesystem::path& path) {
    std::set<std::string> ids;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') ids.insert(line);
    return ids;
}

// "avm1 3/4, noscript 2/2" from kind -> (passed, total).
inline std::string ScoreLine(const std::map<std::string, std::pair<int, int>>& score) {
    std::string line;
    for (const auto& [kind, s] : score)
        line += (line.empty() ? "" : ", ") + kind + " " + std::to_string(s.first) + "/" + std::to_string(s.second);
    return line;
}

}  // namespace testsupport
