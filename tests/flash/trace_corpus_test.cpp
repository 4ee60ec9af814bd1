// Plays every script-output case of the shared corpus for its frames and compares what
// trace() printed with the expected text, byte for byte. Prints the score per kind and
// the cases that pass without being listed; fails when a case listed in
// trace_passing.txt no longer passes. A case that runs past its time limit fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "flash/flash_player.h"
#include "support/corpus_lists.h"

namespace {

namespace fs = std::filesystem;

// Wall time one case may take; checked between frames, whose work the player bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kCaseSeconds = 60;
#else
constexpr double kCaseSeconds = 10;
#endif

struct TraceCase {
    std::string id, swf, expected, kind;
    int frames = 1;
};

std::vector<TraceCase> ReadManifest(const fs::path& path) {
    std::vector<TraceCase> cases;
    for (const auto& f : testsupport::ReadManifestRows(path, 5))
        cases.push_back({f[0], f[1], f[2], f[4], std::stoi(f[3])});
    return cases;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the movie printed in its frames, or why it could not be played.
std::string Play(const fs::path& swf, int frames, std::string& failure) {
    std::string printed;
    flash::TFlashPlayer player;
    player.SetTraceSink([&](const std::string& line) { printed += line + "\n"; });
    player.SetMovie(swf.string());
    if (!player.Loaded()) {
        failure = "load failed: " + player.LoadError();
        return printed;
    }
    player.Play();
    auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < frames; ++i) {
        player.AdvanceFrame();
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kCaseSeconds) {
            failure = "over the time limit at frame " + std::to_string(i + 1);
            break;
        }
    }
    return printed;
}

// The first line where two texts part, for the failure message.
std::string FirstDifference(const std::string& got, const std::string& want) {
    std::istringstream a(got), b(want);
    std::string x, y;
    for (int line = 1;; ++line) {
        bool hasX = static_cast<bool>(std::getline(a, x));
        bool hasY = static_cast<bool>(std::getline(b, y));
        if (!hasX && !hasY) return "differs in line endings";
        if (!hasX || !hasY || x != y)
            return "line " + std::to_string(line) + ": got \"" + (hasX ? x : "<end>") + "\", expected \"" +
                   (hasY ? y : "<end>") + "\"";
    }
}

TEST(TraceCorpus, PrintsWhatTheReferencePlayerPrinted) {
    const fs::path corpus = fs::path(QZ_CORPUS_DIR) / "trace";
    if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus << "; nothing to compare";
    const std::set<std::string> mustPass = testsupport::ReadPassingList(fs::path(QZ_SOURCE_DIR) / "tests/flash/trace_passing.txt");
    std::map<std::string, std::pair<int, int>> score;  // kind -> passed, total
    std::vector<std::string> regressions, newlyPassing;
    for (const TraceCase& c : ReadManifest(corpus / "manifest.tsv")) {
        std::string failure;
        std::string got = Play(corpus / c.swf, c.frames, failure);
        if (failure.empty()) {
            std::string want = ReadFile(corpus / c.expected);
            if (got != want) failure = FirstDifference(got, want);
        }
        auto& [passed, total] = score[c.kind];
        ++total;
        if (failure.empty()) {
            ++passed;
            if (!mustPass.count(c.id)) newlyPassing.push_back(c.id);
        } else {
            // Every failure is listed on request (QZ_TRACE_FAILURES=1); regressions always.
            if (mustPass.count(c.id) || std::getenv("QZ_TRACE_FAILURES"))
                std::printf("FAIL %s (%s): %s\n", c.id.c_str(), c.kind.c_str(), failure.c_str());
            if (mustPass.count(c.id)) regressions.push_back(c.id);
        }
    }
    std::printf("trace corpus score: %s\n", testsupport::ScoreLine(score).c_str());
    for (const std::string& id : newlyPassing) std::printf("passes, not yet in trace_passing.txt: %s\n", id.c_str());
    for (const std::string& id : regressions) ADD_FAILURE() << "listed as passing, now fails: " << id;
}

}  // namespace
