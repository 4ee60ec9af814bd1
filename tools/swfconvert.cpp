// swfconvert MOVIE --format gif|bmp|jpg|sound|pdf|tif|png --out PATH [--from N] [--to M]
//            [--step S] [--size-choice 0-3] [--percent P] [--width W] [--height H]
//            [--transparent] [--jpeg-quality Q] [--window WxH]
// Runs one conversion the way a user does it, without a display: makes the main window under
// Qt's offscreen platform with a fresh settings folder, shows it laid out at WxH (default the
// window's designed 978x620, which decides what "现大小" captures), loads MOVIE through the file button,
// sets the controls, presses the output button and answers its dialog with PATH (a file for
// gif, pdf and tif, a folder for the others). Prints the final message on one line and exits
// 0 only when it is "转换成功!". SIGTERM and SIGINT stop the run as the stop button does,
// without writing its unfinished file: it prints "转换中断!", removes its temporary folder
// and exits with 128 + the signal's number.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/main_form.h"
#include "platform/delphi_math.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_driver.h"
#include "utility/folder_helpers.h"
#include "utility/user_dialogs.h"
#include "utility/utility_unit.h"

namespace {

constexpr const char* kUsage =
    "usage: swfconvert MOVIE --format gif|bmp|jpg|sound|pdf|tif|png --out PATH [--from N] [--to M] [--step S]\n"
    "                  [--size-choice 0-3] [--percent P] [--width W] [--height H] [--transparent]\n"
    "                  [--jpeg-quality Q] [--window WxH]\n";

// The main window's designed size.
constexpr int kDesignedWidth = 978;
constexpr int kDesignedHeight = 620;

struct Options {
    std::string movie;
    int format = -1;
    std::string out;
    std::optional<int64_t> from, to, step, sizeChoice, percent, width, height, jpegQuality;
    bool transparent = false;
    int windowWidth = kDesignedWidth;
    int windowHeight = kDesignedHeight;
};

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "swfconvert: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// One line: the window's messages end lines with CR LF.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::optional<std::string> Parse(int argc, char** argv, Options& o)
{
    const std::map<std::string, int> formats = {{"gif", 0}, {"bmp", 1}, {"jpg", 2}, {"sound", 3},
                                                {"pdf", 4}, {"tif", 5}, {"png", 6}};
    const std::map<std::string, std::optional<int64_t>*> numbers = {
        {"--from", &o.from},       {"--to", &o.to},       {"--step", &o.step},
        {"--size-choice", &o.sizeChoice}, {"--percent", &o.percent}, {"--width", &o.width},
        {"--height", &o.height},   {"--jpeg-quality", &o.jpegQuality}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--format" && hasValue) {
            const auto f = formats.find(argv[++i]);
            if (f == formats.end())
                return "unknown format " + std::string(argv[i]);
            o.format = f->second;
        } else if (arg == "--out" && hasValue) {
            o.out = argv[++i];
        } else if (arg == "--window" && hasValue) {
            const std::string size = argv[++i];
            const size_t x = size.find('x');
            const auto w = platform::TryStrToInt(size.substr(0, x));
            const auto h = x == std::string::npos ? std::nullopt : platform::TryStrToInt(size.substr(x + 1));
            if (!w || !h || *w < 100 || *h < 100 || *w > 10000 || *h > 10000)
                return "--window takes WxH, each side 100 to 10000";
            o.windowWidth = static_cast<int>(*w);
            o.windowHeight = static_cast<int>(*h);
        } else if (arg == "--transparent") {
            o.transparent = true;
        } else if (const auto n = numbers.find(arg); n != numbers.end() && hasValue) {
            const auto v = platform::TryStrToInt(argv[++i]);
            if (!v || *v < -999999999 || *v > 999999999)
                return "bad number for " + arg;
            *n->second = *v;
        } else if (arg.rfind("--", 0) != 0 && o.movie.empty()) {
            o.movie = arg;
        } else {
            return "unexpected argument " + arg;
        }
    }
    if (o.movie.empty() || o.format < 0 || o.out.empty())
        return "MOVIE, --format and --out are required";
    if (o.sizeChoice && (*o.sizeChoice < 0 || *o.sizeChoice > 3))
        return "--size-choice takes 0 to 3";
    return std::nullopt;
}

void SetSpin(ui::TSpinEdit* edit, const std::optional<int64_t>& value)
{
    if (value)
        edit->SetText(platform::IntToStr(*value));
}

// Loads, sets, converts; the final message or why there is none.
std::string Convert(const Options& o)
{
    ui::TScriptedDialogs dialogs;
    utility::TRecordingDialogs messages;
    ui::SetDialogDriver(&dialogs);
    utility::SetUserDialogs(&messages);
    std::string result;
    try {
        app::Tf_main form;
        // Shown as the program shows it: the deferred start-up fills the screen's work area,
        // then the window takes the stated size and lays its controls out, so the movie
        // control has the size a user's window of that size gives it.
        form.Show();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!form.FIdle && std::chrono::steady_clock::now() < deadline)
            ui::Application().ProcessMessages();
        if (!form.FIdle)
            throw std::runtime_error("the window did not start");
        form.SetBounds(0, 0, o.windowWidth, o.windowHeight);
        for (int i = 0; i < 3; ++i)
            ui::Application().ProcessMessages();
        try {
            dialogs.fileAnswers.push_back({o.movie});
            form.Button1Click(form.Button1);
        } catch (const std::exception& e) {
            messages.messages.push_back({e.what(), "", 0, nullptr});
        }
        if (form.FMovieFile.empty()) {
            result = messages.messages.empty() ? "the movie was not loaded" : messages.messages.back().text;
        } else {
            form.rg->SetItemIndex(o.format);
            SetSpin(form.e_min, o.from);
            SetSpin(form.e_max, o.to);
            SetSpin(form.SpinEdit1, o.step);
            if (o.sizeChoice)
                form.rb_size->SetItemIndex(static_cast<int>(*o.sizeChoice));
            SetSpin(form.e_size, o.percent);
            SetSpin(form.e_w, o.width);
            SetSpin(form.e_h, o.height);
            SetSpin(form.se_jpg, o.jpegQuality);
            form.ckt1->SetChecked(o.transparent);
            if (o.format == 0 || o.format == 4 || o.format == 5)
                dialogs.fileAnswers.push_back({o.out});
            else
                messages.folders.push_back(o.out);
            const size_t before = messages.messages.size();
            form.Button2Click(form.Button2);
            result = messages.messages.size() > before ? messages.messages.back().text : "no result was shown";
        }
    } catch (const std::exception& e) {
        result = e.what();
    }
    utility::SetUserDialogs(nullptr);
    ui::SetDialogDriver(nullptr);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const auto problem = Parse(argc, argv, options))
        return Usage(*problem);

    ui::CatchEndSignals();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A settings folder of its own: the user's saved control values must not change the run.
    std::string config;
    try {
        config = utility::MakePrivateTempFolder("swfconvert_");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "swfconvert: %s\n", e.what());
        return 1;
    }
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    utility::UtilityStartup();
    ui::Application().Initialize();
    ui::Application().OnEnd = [] { utility::StopRequested = true; };
    std::string message;
    try {
        message = Convert(options);
    } catch (const std::exception& e) {
        message = e.what();
    }
    const int endSignal = ui::Application().EndSignal();
    if (endSignal != 0)
        message = "转换中断!";
    utility::UtilityShutdown();
    ui::Application().Finalize();
    utility::DeleteFolderSilently(config);
    std::printf("%s\n", OneLine(message).c_str());
    if (endSignal != 0)
        return 128 + endSignal;
    return message == "转换成功!" ? 0 : 1;
}
