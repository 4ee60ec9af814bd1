// Conversions on several worker threads write what a run on one thread writes, byte for
// byte: every output format, a stopped run, failed ones and a GIF into a pipe. Also built with
// ThreadSanitizer by test.sh.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "conversion_fixture.h"
#include "imaging/watermarks.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "support/test_files.h"
#include "utility/utility_unit.h"

using apptest::ConversionTest;
namespace fs = std::filesystem;

namespace {

// A 550 x 400 etching, 587 frames: a long movie with much detail in every frame.
const std::string kEtching = std::string(QZ_CORPUS_DIR) + "/dev/ruffle/from_shumway/acid/acid-large/movie.swf";

void ClickWidget(ui::TControl* button) { static_cast<QAbstractButton*>(button->Widget())->click(); }

using TOutput = std::map<std::string, std::vector<uint8_t>>;

struct Format {
    int index;
    const char* name;
    bool folder;
};
const Format kFormats[] = {{0, "gif", false}, {1, "bmp", true}, {2, "jpg", true},
                           {4, "pdf", false}, {5, "tif", false}, {6, "png", true}};

class PipelineTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        const char* old = std::getenv("QZ_WORKERS");
        hadWorkers_ = old != nullptr;
        savedWorkers_ = old ? old : "";
    }
    void TearDown() override
    {
        if (hadWorkers_)
            ::setenv("QZ_WORKERS", savedWorkers_.c_str(), 1);
        else
            ::unsetenv("QZ_WORKERS");
        ConversionTest::TearDown();
    }

    // One conversion with that many workers; the random watermark places and the PDF's
    // creation date are the same in every run.
    std::vector<std::string> RunWith(int workers, const Format& format, const std::string& target)
    {
        ::setenv("QZ_WORKERS", std::to_string(workers).c_str(), 1);
        utility::SharedRandomEngine().seed(20240601);
        form->ImagePackMView1->MultiIO().Clock = [] { return pagewriters::TPdfDateTime{2024, 6, 1, 12, 0, 0}; };
        return Convert(format.index, target);
    }

    std::string Target(const Format& format, const std::string& name)
    {
        return format.folder ? Folder(name) : dir / (name + "." + format.name);
    }

    // Every file a run wrote, by name.
    static TOutput Output(const Format& format, const std::string& target)
    {
        TOutput out;
        if (!format.folder) {
            if (fs::exists(target))
                out[fs::path(target).filename()] = testsupport::ReadFileBytes(target);
            return out;
        }
        for (const std::string& name : FileNames(target))
            if (fs::is_regular_file(target + name))
                out[name] = testsupport::ReadFileBytes(target + name);
        return out;
    }

    // Both watermarks on, placed at random, the picture turned: every frame takes the
    // shared generator's next numbers, in frame order.
    void RandomWatermarks()
    {
        platform::TBitmap mark(30, 18);
        mark.Clear(platform::RGB(0, 90, 255));
        mark.FillRect({4, 4, 20, 12}, platform::RGB(250, 250, 0));
        mark.SaveToFile(dir / "mark.bmp");
        form->chk1->SetChecked(true);
        form->RzButtonEdit1->SetText(dir / "mark.bmp");
        form->rg2->SetItemIndex(imaging::wpRandom);
        form->e_t->SetValue(70);
        form->e_a->SetValue(30);
        form->e_bl->SetValue(150);
        form->RzButtonEdit2->SetText("水印 pipeline");
        form->CheckBox1->SetChecked(true);
        form->rg3->SetItemIndex(imaging::wpRandom);
        form->e_t1->SetValue(60);
        form->e_a1->SetValue(0);
    }

private:
    bool hadWorkers_ = false;
    std::string savedWorkers_;
};

}  // namespace

TEST_F(PipelineTest, EveryFormatIsTheSameForAnyNumberOfWorkers)
{
    StartUp(*form);
    struct Movie { std::string path; const char* from; const char* to; const char* step; int size; } movies[] = {
        {WriteMovie("m.swf", 12), "1", "12", "1", 2},
        {kEtching, "1", "587", "73", 2},
    };
    int k = 0;
    for (const Movie& movie : movies) {
        if (!fs::exists(movie.path)) {
            std::printf("corpus movie not found, skipped: %s\n", movie.path.c_str());
            continue;
        }
        LoadThroughButton(movie.path);
        Range(movie.from, movie.to, movie.step);
        form->rb_size->SetItemIndex(movie.size);
        form->e_size->SetValue(60);
        form->ckt1->SetChecked(true);
        form->CheckBox2->SetChecked(true);
        RandomWatermarks();
        for (const Format& format : kFormats) {
            TOutput first;
            for (int workers : {1, 3, 8}) {
                const std::string target = Target(format, "run" + std::to_string(k++));
                ASSERT_EQ(RunWith(workers, format, target), std::vector<std::string>{"转换成功!"})
                    << movie.path << " " << format.name << " " << workers;
                const TOutput out = Output(format, target);
                ASSERT_FALSE(out.empty()) << format.name;
                if (workers == 1) {
                    first = out;
                    continue;
                }
                ASSERT_EQ(out.size(), first.size()) << movie.path << " " << format.name << " " << workers;
                for (const auto& [name, bytes] : first) {
                    // Frame files carry the run's name only through their folder.
                    const auto it = format.folder ? out.find(name) : out.begin();
                    ASSERT_NE(it, out.end()) << name;
                    EXPECT_TRUE(it->second == bytes)
                        << movie.path << " " << format.name << " " << name << " differs with " << workers << " workers";
                }
            }
        }
    }
}

// Stopped while frame 4 is under way, a run writes frames 1 to 4, whatever the number of
// workers: the same bytes as a run of those four frames alone.
TEST_F(PipelineTest, AStopLeavesWhatARunToThatFrameLeaves)
{
    Load(WriteMovie("m.swf", 10));
    form->ckt1->SetChecked(true);
    for (const Format& format : kFormats) {
        Range("1", "4");
        const std::string whole = Target(format, std::string("whole_") + format.name);
        ASSERT_EQ(RunWith(1, format, whole), std::vector<std::string>{"转换成功!"});
        const TOutput expected = Output(format, whole);
        for (int workers : {1, 4}) {
            Range("1", "10");
            const std::string target = Target(format, std::string("stop_") + format.name + std::to_string(workers));
            bool clicked = false;
            std::vector<std::string> shown;
            {
                PumpHook hook([&] {
                    if (!clicked && form->Panel2->Caption() == "正在处理,请少等......4") {
                        clicked = true;
                        ClickWidget(form->Button2);
                    }
                });
                shown = RunWith(workers, format, target);
            }
            EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"}) << format.name << " " << workers;
            const TOutput out = Output(format, target);
            ASSERT_EQ(out.size(), expected.size()) << format.name << " " << workers;
            auto a = out.begin();
            for (auto b = expected.begin(); b != expected.end(); ++a, ++b) {
                EXPECT_EQ(a->first, format.folder ? b->first : a->first);
                EXPECT_TRUE(a->second == b->second) << format.name << " " << a->first << ", " << workers << " workers";
            }
        }
    }
}

// A frame that cannot be written ends the run there: the frames before it are written,
// none after it, and its failure is the one reported, however many frames after it the
// workers had already finished.
TEST_F(PipelineTest, TheFirstFailingFrameEndsTheRun)
{
    Load(WriteMovie("m.swf", 12));
    Range("1", "12");
    for (const Format& format : {kFormats[1], kFormats[2], kFormats[5]}) {
        std::vector<std::vector<std::string>> shown;
        for (int workers : {1, 4}) {
            const std::string target = Target(format, std::string("fail_") + format.name + std::to_string(workers));
            // A folder where frame 5's file should go.
            fs::create_directories(target + "m_05." + format.name + "/inside");
            shown.push_back(RunWith(workers, format, target));
            std::vector<std::string> expected;
            for (const char* n : {"01", "02", "03", "04", "05"})
                expected.push_back(std::string("m_") + n + "." + format.name);
            EXPECT_EQ(FileNames(target), expected) << format.name << " " << workers;
            ASSERT_EQ(shown.back().size(), 1u) << format.name;
            EXPECT_EQ(shown.back()[0].rfind("转换失败!", 0), 0u) << shown.back()[0];
            EXPECT_NE(shown.back()[0].find("m_05"), std::string::npos) << shown.back()[0];
        }
    }
}

// A GIF cannot seek back to its header in a pipe: there it is written whole at the end, the
// same bytes as in a file.
TEST_F(PipelineTest, AGifIntoAPipeHasTheBytesOfAFile)
{
    Load(WriteMovie("m.swf", 6));
    Range("1", "6");
    const Format gif = kFormats[0];
    const std::string file = Target(gif, "file");
    ASSERT_EQ(RunWith(4, gif, file), std::vector<std::string>{"转换成功!"});
    const std::string fifo = dir / "pipe.gif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> piped;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        piped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const std::vector<std::string> shown = RunWith(4, gif, fifo);
    reader.join();
    EXPECT_EQ(shown, std::vector<std::string>{"转换成功!"});
    EXPECT_TRUE(piped == testsupport::ReadFileBytes(file));
}

// A GIF whose file cannot be written to the end (here a file size limit) fails the run with
// the write's reason, and the half-written animation never replaces an earlier file, even
// when the end of the file could be written again.
TEST_F(PipelineTest, AGifWhoseWriteFailsLeavesTheEarlierFile)
{
    Load(WriteMovie("m.swf", 8));
    Range("1", "8");
    form->ckt1->SetChecked(true);
    const Format gif = kFormats[0];
    const std::string whole = Target(gif, "whole");
    ASSERT_EQ(RunWith(4, gif, whole), std::vector<std::string>{"转换成功!"});
    const auto size = static_cast<rlim_t>(fs::file_size(whole));

    const std::string target = Target(gif, "target");
    testsupport::WriteFileText(target, "an earlier file");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = size / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::vector<std::string> shown;
    {
        // The room comes back before the animation is finished: what failed stays failed.
        PumpHook hook([&] {
            if (form->Panel2->Caption() == "正在存盘,请少等......")
                ::setrlimit(RLIMIT_FSIZE, &saved);
        });
        shown = RunWith(4, gif, target);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("转换失败!Cannot write", 0), 0u) << shown[0];
    EXPECT_EQ(testsupport::ReadFileText(target), "an earlier file");
    for (const std::string& name : FileNames(dir.Path().string()))
        EXPECT_EQ(name.find(".target.gif"), std::string::npos) << "a temporary file was left: " << name;
}
