#pragma once
// Files for the movie-file tests: a private folder per test, whole-file reads and writes,
// and folder listings.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/swf_writer.h"
#include "support/test_files.h"

namespace swftest {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_ = std::make_unique<testsupport::TempDir>();
        dir_ = temp_->Path().string() + "/";
    }
    void TearDown() override { temp_.reset(); }

    std::string Path(const std::string& name) const { return dir_ + name; }

    std::string Write(const std::string& name, const Bytes& data) const
    {
        testsupport::WriteFileBytes(Path(name), data);
        return Path(name);
    }

    static Bytes Read(const std::string& path) { return testsupport::ReadFileBytes(path); }

    // Every file in a folder (name -> content), temporary leftovers included.
    static std::map<std::string, Bytes> Files(const std::string& folder)
    {
        std::map<std::string, Bytes> files;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            files[e.path().filename().string()] = Read(e.path().string());
        return files;
    }

    std::unique_ptr<testsupport::TempDir> temp_;
    std::string dir_;  // with a trailing "/"
};

inline Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace swftest
