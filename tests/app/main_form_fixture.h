#pragma once
// A main window made for each test, headless: settings in a private folder, dialogs and
// message boxes scripted, movies written by the test SWF writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "platform/ui/dialog_driver.h"
#include "support/swf_writer.h"
#include "support/test_files.h"
#include "utility/user_dialogs.h"
#include "utility/utility_unit.h"

namespace apptest {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        savedConfig_ = old ? old : "";
        hadConfig_ = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
        ui::SetDialogDriver(&dialogs);
        utility::SetUserDialogs(&messages);
        form = std::make_unique<app::Tf_main>();
    }
    void TearDown() override
    {
        form.reset();
        ui::Application().OnMessage = nullptr;
        ui::SetDialogDriver(nullptr);
        utility::SetUserDialogs(nullptr);
        if (hadConfig_)
            ::setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    // What the show and the deferred start-up do, without waiting for the timer.
    void StartUp(app::Tf_main& f)
    {
        f.FormShow(&f);
        f.Timer1Timer(&f);
    }

    // A movie of `frames` frames with a red square, at the given 8.8 frame rate.
    std::string WriteMovie(const std::string& name, int frames, uint16_t rate = 12 << 8,
                           swftest::Rect frame = {0, 11000, 0, 8000})
    {
        swftest::MovieBuilder m;
        m.frame = frame;
        m.frameRate = rate;
        m.Add(swftest::SetBackgroundColor(0x33, 0x66, 0x99));
        m.Add(swftest::RectangleShape(1, 0, 0, 2000, 2000, {255, 0, 0, 255}));
        for (int i = 0; i < frames; ++i) {
            swftest::Place p;
            p.depth = 1;
            p.move = i > 0;
            if (i == 0)
                p.characterId = 1;
            p.matrix = swftest::Matrix::Translate(200 * i, 100);
            m.Add(swftest::PlaceObject2(p));
            m.Add(swftest::ShowFrame());
        }
        const std::string path = dir / name;
        m.Save(path);
        return path;
    }

    // Loads through the file button as the user does.
    void LoadThroughButton(const std::string& path)
    {
        dialogs.fileAnswers.push_back({path});
        form->Button1Click(form->Button1);
    }

    std::string Ini(const std::string& file) const
    {
        return testsupport::ReadFileText(dir.Path() / "config" / utility::ProgramTitle() / file);
    }

    testsupport::TempDir dir;
    ui::TScriptedDialogs dialogs;
    utility::TRecordingDialogs messages;
    std::unique_ptr<app::Tf_main> form;

private:
    std::string savedConfig_;
    bool hadConfig_ = false;
};


}  // namespace apptest
