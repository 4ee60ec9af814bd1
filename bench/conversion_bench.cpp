// conversion_bench [--movie PATH] [--frames N] [--formats gif,bmp,jpg,pdf,tif,png]
//                  [--sizes 550x400,1920x1080] [--workers N]
// Whole conversions through the main window, headless, as swfconvert runs them: every
// format at every size, once with one worker and once with all of them (or --workers),
// in one process so that both are measured on the same machine in the same minute.
// Prints frames per second, the speed-up and each run's peak memory (resident set), with
// the core count and the load average before and after.
//
// The movie defaults to the corpus's 587-frame etching; --frames takes the first N frames
// (default 120). A size of 0x0 converts at the movie's own size.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_form.h"
#include "utility/folder_helpers.h"
#include "utility/user_dialogs.h"
#include "utility/utility_unit.h"
#include "platform/ordered_pipeline.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_driver.h"

namespace {

namespace fs = std::filesystem;

// A width of 0 stands for the movie's own size; Name checks only the width.
struct Size {
    int w = 0, h = 0;
    std::string Name() const { return w == 0 ? "movie size" : std::to_string(w) + "x" + std::to_string(h); }
};

struct Options {
    std::string movie = std::string(QZ_CORPUS_DIR) + "/dev/ruffle/from_shumway/acid/acid-large/movie.swf";
    int frames = 120;
    std::vector<std::string> formats = {"gif", "bmp", "jpg", "pdf", "tif", "png"};
    std::vector<Size> sizes = {{550, 400}, {1920, 1080}};
    // hardware_concurrency may report 0, so the default is held to at least one worker.
    int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

// Splits on commas and drops empty pieces, so "gif,,png," gives two names.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Returns the first three fields of /proc/loadavg, the 1, 5 and 15 minute averages. If the file
// can't be read, the fields come back empty.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The peak resident set is reset before each run, so each run's own peak is read.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// VmHWM is given in kB and divided by 1024 to get MB, so "VmHWM:  204800 kB" gives 200. std::stod
// skips the spaces and stops at " kB". The result is 0 if no such line is found.
double PeakMemoryMb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Result {
    double seconds = 0;
    double peakMb = 0;
    std::string message;
};

// Drives the main form with no one at the screen. The constructor installs the scripted dialog
// driver and the recording message sink before it creates the form. The destructor destroys the
// form before it removes them, so the form still has both while it is torn down.
class Converter {
public:
    Converter(const std::string& movie, const std::string& scratch) : scratch_(scratch)
    {
        ui::SetDialogDriver(&dialogs_);
        utility::SetUserDialogs(&messages_);
        form_ = std::make_unique<app::Tf_main>();
        form_->FormShow(form_.get());
        form_->Timer1Timer(form_.get());
        // The movie path is queued before Button1Click so that the file dialog that click opens
        // gets it as its answer.
        dialogs_.fileAnswers.push_back({movie});
        form_->Button1Click(form_->Button1);
    }
    ~Converter()
    {
        form_.reset();
        utility::SetUserDialogs(nullptr);
        ui::SetDialogDriver(nullptr);
    }

    bool Loaded() const { return !form_->FMovieFile.empty(); }
    int TotalFrames() const { return form_->ShockwaveFlash1->TotalFrames(); }

    // Sets the form's controls for one conversion: the format index, frames 1 to frames, SpinEdit1
    // set to 1, and the size mode with its width and height. It then times only Button2Click. Any
    // format name missing from kIndex makes at() throw std::out_of_range.
    Result Run(const std::string& format, const Size& size, int frames, int workers)
    {
        static const std::map<std::string, int> kIndex = {{"gif", 0}, {"bmp", 1}, {"jpg", 2},
                                                          {"pdf", 4}, {"tif", 5}, {"png", 6}};
        const int index = kIndex.at(format);
        ::setenv("QZ_WORKERS", std::to_string(workers).c_str(), 1);
        form_->rg->SetItemIndex(index);
        form_->e_min->SetValue(1);
        form_->e_max->SetValue(frames);
        form_->SpinEdit1->SetValue(1);
        form_->rb_size->SetItemIndex(size.w == 0 ? 1 : 3);
        if (size.w > 0) {
            form_->e_w->SetValue(size.w);
            form_->e_h->SetValue(size.h);
        }
        // The output name has the format and the worker count in it, for example scratch/png_4. It
        // is removed before the run and again after it, together with the single-file target.
        const fs::path out = fs::path(scratch_) / (format + "_" + std::to_string(workers));
        fs::remove_all(out);
        std::string target;
        // Indices 0, 4 and 5 (gif, pdf, tif) write one file, named through a queued save-dialog
        // answer. The other formats write into a folder, which is given through the queued folder
        // answers.
        if (index == 0 || index == 4 || index == 5) {
            target = out.string() + "." + format;
            dialogs_.fileAnswers.push_back({target});
        } else {
            fs::create_directories(out);
            target = out.string() + "/";
            messages_.folders.push_back(target);
        }
        ResetPeakMemory();
        const auto start = std::chrono::steady_clock::now();
        // Messages are counted before the click, so only a message recorded during this run
        // becomes the result; if none is recorded, the result is "no result".
        const size_t before = messages_.messages.size();
        form_->Button2Click(form_->Button2);
        Result r;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.peakMb = PeakMemoryMb();
        r.message = messages_.messages.size() > before ? messages_.messages.back().text : "no result";
        fs::remove_all(out);
        fs::remove(target);
        return r;
    }

private:
    std::string scratch_;
    ui::TScriptedDialogs dialogs_;
    utility::TRecordingDialogs messages_;
    std::unique_ptr<app::Tf_main> form_;
};

// Returns 2 so that a usage error can be told apart from a failed run, which returns 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: conversion_bench [--movie PATH] [--frames N] [--formats gif,bmp,jpg,pdf,tif,png]\n"
                 "                        [--sizes 550x400,1920x1080] [--workers N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    // Arguments are read in pairs. A flag with no value after it, or any unknown flag, ends the
    // program through Usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--movie") {
            o.movie = value;
        } else if (arg == "--frames") {
            // atoi gives 0 for text that is not a number, and max then raises that to 1. --workers
            // below works the same way.
            o.frames = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--formats") {
            o.formats = Split(value);
        } else if (arg == "--workers") {
            o.workers = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--sizes") {
            o.sizes.clear();
            for (const std::string& s : Split(value)) {
                Size size;
                // Each size must have both numbers, as in 550x400. A single bad entry rejects the
                // whole list.
                if (std::sscanf(s.c_str(), "%dx%d", &size.w, &size.h) != 2)
                    return Usage();
                o.sizes.push_back(size);
            }
        } else {
            return Usage();
        }
    }
    if (!fs::exists(o.movie)) {
        std::fprintf(stderr, "conversion_bench: movie not found: %s\n", o.movie.c_str());
        return 1;
    }

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The private scratch folder also becomes XDG_CONFIG_HOME, so configuration looked up through
    // that variable is found in, and written to, the scratch folder.
    const std::string scratch = utility::MakePrivateTempFolder("conversion_bench_");
    ::setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    utility::UtilityStartup();
    ui::Application().Initialize();
    int status = 0;
    {
        // The converter lives in its own block so that it is destroyed before UtilityShutdown and
        // Application().Finalize run.
        Converter converter(o.movie, scratch);
        if (!converter.Loaded()) {
            std::fprintf(stderr, "conversion_bench: the movie did not load\n");
            status = 1;
        } else {
            // Frames are capped at the movie's length, so --frames 5000 on the 587-frame movie
            // converts 587.
            const int frames = std::min(o.frames, converter.TotalFrames());
            std::printf("movie %s, frames 1 to %d\n", o.movie.c_str(), frames);
            std::printf("cores %u, load average before %s\n", std::thread::hardware_concurrency(),
                        LoadAverage().c_str());
            std::printf("%-10s %-6s %12s %12s %12s %12s %9s\n", "size", "format", "1 worker", "peak MB",
                        (std::to_string(o.workers) + " workers").c_str(), "peak MB", "speed-up");
            for (const Size& size : o.sizes) {
                for (const std::string& format : o.formats) {
                    // Both runs go back to back with the same settings. Speed-up is one.seconds /
                    // all.seconds, so 12 s against 3 s prints 4.00x, and frames per second is
                    // frames divided by each run's seconds.
                    const Result one = converter.Run(format, size, frames, 1);
                    const Result all = converter.Run(format, size, frames, o.workers);
                    // Both runs must end with the form's success message. Otherwise the row is
                    // printed as failed and the exit status becomes 1, but the remaining rows
                    // still run.
                    if (one.message != "转换成功!" || all.message != "转换成功!") {
                        std::printf("%-10s %-6s failed: %s / %s\n", size.Name().c_str(), format.c_str(),
                                    one.message.c_str(), all.message.c_str());
                        status = 1;
                        continue;
                    }
                    std::printf("%-10s %-6s %8.1f f/s %12.0f %8.1f f/s %12.0f %8.2fx\n", size.Name().c_str(),
                                format.c_str(), frames / one.seconds, one.peakMb, frames / all.seconds, all.peakMb,
                                one.seconds / all.seconds);
                    // Each row is flushed at once, so progress can be seen while output goes to a
                    // pipe or a file.
                    std::fflush(stdout);
                }
            }
            std::printf("load average after %s\n", LoadAverage().c_str());
        }
    }
    utility::UtilityShutdown();
    ui::Application().Finalize();
    // The scratch folder is deleted last, after shutdown, since configuration was pointed at it.
    utility::DeleteFolderSilently(scratch);
    return status;
}
