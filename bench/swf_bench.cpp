// Movie-file operations on large generated movies: the header read must not depend on the
// movie's size, the sound walk must not cost a system call per tag.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "support/swf_writer.h"
#include "swf/sound_extractor.h"
#include "swf/sound_tags.h"
#include "swf/swf_decompress.h"
#include "swf/swf_header_reader.h"

namespace {

using namespace swftest;

// Makes a unique folder under the system temp directory with mkdtemp and throws if that fails.
// Path ends in "/" so file names can be appended, and the destructor deletes the folder with
// everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "swf_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        path = pattern + "/";
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

Bytes Noise(size_t n)
{
    // The fixed seed makes every run write the same bytes. Each byte is the top eight bits of one
    // 32-bit draw.
    std::mt19937 rng(1);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng() >> 24);
    return b;
}

// frames x (stream block of blockBytes + ShowFrame), after an MP3 stream head.
MovieBuilder StreamMovie(int frames, size_t blockBytes)
{
    MovieBuilder m;
    m.Add(SoundStreamHead({.format = 2}, 1152));
    const Bytes block = Noise(blockBytes);
    for (int i = 0; i < frames; ++i)
        m.Add(SoundStreamBlock(block)).Add(ShowFrame());
    return m;
}

void BM_ReadSwfHeaderCompressed(benchmark::State& state)
{
    TempFolder dir;
    MovieBuilder m = StreamMovie(static_cast<int>(state.range(0)), 400);
    m.signature = "CWS";
    m.Save(dir.path + "m.swf");
    for (auto _ : state) {
        swf::TSWFHeader h;
        benchmark::DoNotOptimize(swf::ReadSwfHeader(dir.path + "m.swf", h));
    }
}
BENCHMARK(BM_ReadSwfHeaderCompressed)->Arg(100)->Arg(20000);

// Ignores every event except stream data, whose byte count is kept so the walk's result is used.
class NullSink : public swf::TSoundSink {
public:
    void EventSound(uint16_t, const std::string&, swf::TMovieBytes) override {}
    void StreamData(int, const std::string&, swf::TMovieBytes d) override { bytes += d.length; }
    void StreamEnd(int) override {}
    int64_t bytes = 0;
};

void BM_SoundWalkManySmallTags(benchmark::State& state)
{
    TempFolder dir;
    // Eight-byte blocks make the per-tag cost, not the data, dominate the walk.
    StreamMovie(static_cast<int>(state.range(0)), 8).Save(dir.path + "m.swf");
    for (auto _ : state) {
        // The file is reopened each pass so every walk starts from the beginning.
        platform::TFileStream movie(dir.path + "m.swf", platform::TFileMode::fmOpenRead);
        NullSink sink;
        swf::WalkSoundTags(movie, sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    // Each frame adds two tags, a stream block and a ShowFrame, so 200000 frames give 400000 tags
    // per pass.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_SoundWalkManySmallTags)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ExtractSwfSounds(benchmark::State& state)
{
    TempFolder dir;
    StreamMovie(20000, 400).Save(dir.path + "m.swf");
    // The source size is taken once, before timing. The sound files are written into the same
    // folder on each pass.
    const auto bytes = std::filesystem::file_size(dir.path + "m.swf");
    for (auto _ : state)
        benchmark::DoNotOptimize(swf::ExtractSwfSounds(dir.path + "m.swf", dir.path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ExtractSwfSounds)->Unit(benchmark::kMillisecond);

void BM_DecompressSwf(benchmark::State& state)
{
    TempFolder dir;
    MovieBuilder m = StreamMovie(20000, 400);
    m.signature = "CWS";
    m.Save(dir.path + "m.swf");
    for (auto _ : state)
        swf::DecompressSwf(dir.path + "m.swf", dir.path + "copy.swf");
    // Throughput counts the decompressed copy's size, read after the loop.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(dir.path + "copy.swf")));
}
BENCHMARK(BM_DecompressSwf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
