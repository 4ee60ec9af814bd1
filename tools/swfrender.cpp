// swfrender MOVIE OUT.bmp [--frames N] [--size WxH] [--trace TRACE.txt]
// Loads a movie in our player, executes N frames (1: the first frame as loaded) and
// writes what the player paints as a 24-bit BMP, at the stage size or W x H ("ShowAll").
// With --trace, every line the movie's scripts printed with trace() in those frames goes
// to TRACE.txt, one per line with "\n" endings.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "flash/flash_player.h"
#include "platform/bitmap.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"

namespace {

constexpr const char* kUsage = "usage: swfrender MOVIE OUT.bmp [--frames N] [--size WxH] [--trace TRACE.txt]";

// Both paths lead to one existing file, through links or as hard links of it.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "swfrender: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string movie, out, tracePath;
    int64_t frames = 1, width = 0, height = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            auto n = platform::TryStrToInt(argv[++i]);
            if (!n || *n < 1 || *n > 1000000) return Fail("bad --frames value");
            frames = *n;
        } else if (arg == "--size" && i + 1 < argc) {
            std::string v = argv[++i];
            size_t x = v.find('x');
            auto w = platform::TryStrToInt(v.substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : platform::TryStrToInt(v.substr(x + 1));
            if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return Fail("bad --size value");
            width = *w;
            height = *h;
        } else if (arg == "--trace" && i + 1 < argc) {
            tracePath = argv[++i];
        } else if (movie.empty()) {
            movie = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            return Fail(kUsage);
        }
    }
    if (movie.empty() || out.empty()) return Fail(kUsage);
    if (SameFile(movie, out)) return Fail("转换的目标文件不能是源文件本身!");
    try {
        flash::TFlashPlayer player;
        std::string printed;
        if (!tracePath.empty()) player.SetTraceSink([&](const std::string& line) { printed += line + "\n"; });
        player.SetMovie(movie);
        if (!player.Loaded()) return Fail("cannot load " + movie + ": " + player.LoadError());
        if (width == 0) {
            width = player.StageWidth();
            height = player.StageHeight();
            // A movie with an empty stage still plays and prints: its picture is one blank pixel.
            if (width < 1 || height < 1) width = height = 1;
        }
        player.SetSize(static_cast<int>(width), static_cast<int>(height));
        player.Play();
        for (int64_t i = 1; i < frames; ++i) player.AdvanceFrame();
        platform::TBitmap bitmap;
        player.PaintTo(bitmap);
        bitmap.SaveToFile(out);
        if (!tracePath.empty()) {
            std::ofstream file(tracePath, std::ios::binary | std::ios::trunc);
            file.write(printed.data(), static_cast<std::streamsize>(printed.size()));
            file.close();
            if (!file) return Fail("cannot write " + tracePath);
        }
    } catch (const platform::Exception& e) {
        return Fail(e.Message());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}
