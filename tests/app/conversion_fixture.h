#pragma once
// Conversions run through the main window as a user runs them: controls set, the output
// button pressed, its dialog answered; what the run showed is read back from the recorded
// message boxes. A hook can act inside the run's message pumps, as a user clicking does.
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_form_fixture.h"
#include "platform/bitmap.h"

namespace apptest {

class ConversionTest : public MainFormTest {
protected:
    // Starts the window and loads the movie through the file button.
    void Load(const std::string& movie)
    {
        StartUp(*form);
        LoadThroughButton(movie);
        ASSERT_EQ(form->FMovieFile, movie);
    }

    // Presses the output button with the format chosen and the target dialog answered;
    // returns the messages shown by this press.
    std::vector<std::string> Convert(int format, const std::string& target)
    {
        form->rg->SetItemIndex(format);
        if (format == 0 || format == 4 || format == 5)
            dialogs.fileAnswers.push_back({target});
        else
            messages.folders.push_back(target);
        const size_t before = messages.messages.size();
        form->Button2Click(form->Button2);
        std::vector<std::string> shown;
        for (size_t i = before; i < messages.messages.size(); ++i)
            shown.push_back(messages.messages[i].text);
        return shown;
    }

    // Sets the range and step edits as typed text.
    void Range(const std::string& from, const std::string& to, const std::string& step = "1")
    {
        form->e_min->SetText(from);
        form->e_max->SetText(to);
        form->SpinEdit1->SetText(step);
    }

    // A folder of the test's own, with a trailing "/".
    std::string Folder(const std::string& name)
    {
        const std::filesystem::path p = dir.Path() / name;
        std::filesystem::create_directories(p);
        return p.string() + "/";
    }

    // Names of the files in a folder, sorted.
    static std::vector<std::string> FileNames(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static platform::TBitmap LoadBmp(const std::string& path)
    {
        platform::TBitmap b;
        b.LoadFromFile(path);
        return b;
    }

    // Runs fn at every pass of the message loop while the hook lives (a zero-interval timer).
    class PumpHook {
    public:
        explicit PumpHook(std::function<void()> fn) : fn_(std::move(fn))
        {
            QObject::connect(&timer_, &QTimer::timeout, [this] { fn_(); });
            timer_.start(0);
        }
        ~PumpHook() { timer_.stop(); }

    private:
        std::function<void()> fn_;
        QTimer timer_;
    };
};

// Pixels of two 24-bit bitmaps of the same size: the mean absolute difference per channel.
inline double MeanAbsDifference(const platform::TBitmap& a, const platform::TBitmap& b)
{
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const uint8_t* p = a.ScanLine(y);
        const uint8_t* q = b.ScanLine(y);
        for (int x = 0; x < a.Width() * 3; ++x)
            sum += std::abs(int(p[x]) - int(q[x]));
    }
    return sum / (double(a.Width()) * a.Height() * 3);
}

inline bool SamePixels(const platform::TBitmap& a, const platform::TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    platform::TBitmap x = a, y = b;
    x.SetPixelFormat(platform::TPixelFormat::pf24bit);
    y.SetPixelFormat(platform::TPixelFormat::pf24bit);
    for (int r = 0; r < x.Height(); ++r)
        if (!std::equal(x.ScanLine(r), x.ScanLine(r) + x.Width() * 3, y.ScanLine(r)))
            return false;
    return true;
}

}  // namespace apptest
