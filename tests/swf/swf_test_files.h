#pragma once
// Files for the movie-file tests: a private folder per test, whole-file reads and writes,
// and folder listings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/swf_writer.h"

namespace swftest {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "swf_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + name; }

    std::string Write(const std::string& name, const Bytes& data) const
    {
        std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return Path(name);
    }

    static Bytes Read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // Every file in a folder (relative name -> content), temporary leftovers included.
    static std::map<std::string, Bytes> Files(const std::string& folder)
    {
        std::map<std::string, Bytes> files;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            files[e.path().filename().string()] = Read(e.path().string());
        return files;
    }

    std::string dir_;
};

inline Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace swftest
