// The main window's life: show, deferred start-up, close, resize, the message hook and
// the page switch that waits for the run to end.
#include <exception>

#include "app/font_text.h"
#include "app/form_settings.h"
#include "app/main_form.h"
#include "platform/ini_file.h"
#include "platform/ui/screen.h"
#include "utility/folder_helpers.h"
#include "utility/utility_unit.h"

namespace app {

using namespace ui;

std::string Tf_main::FontIniPath(bool createFolder)
{
    return utility::GetSettingsFolder(createFolder) + kFontIniName;
}

void Tf_main::FormShow(TComponent*)
{
    RecordFrames.clear();
    pgc1->SetActivePageIndex(0);
    lbl8->SetCaption("");
    lbl9->SetCaption("");
    lbl10->SetCaption("");
    SetCaption(BaseCaption());
    Application().SetTitle(kAppTitle);
    // Skins have no counterpart here: the window keeps the desktop's own look.
    Panel2->SetCaption(kIdleStatusText);
    Panel2->SetHint(Panel2->Caption());
    try {
        platform::TIniFile ini(FontIniPath(false));
        platform::TFont font = RzButtonEdit2->Font();
        HexStrToFont(ini.ReadString("word", "font", FontToHexStr(font)), font);
        RzButtonEdit2->SetFont(font);
    } catch (const std::exception&) {
        // A damaged or unreadable font entry counts as none: the edit keeps the form's font.
    }
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
}

void Tf_main::Timer1Timer(TComponent*)
{
    Timer1->SetEnabled(false);
    FIdle = true;
    FMovieFile.clear();
    PageControl1->SetActivePageIndex(0);
    LoadFormSettings(*this, "", false, true, 1, false);
}

void Tf_main::FormClose(TComponent*, TCloseAction&)
{
    // A run under way ends at its next frame and writes what it has (unless the program is
    // ending on a signal): a closed window must not go on converting unseen.
    if (!FIdle)
        utility::StopRequested = true;
    try {
        SaveFormSettings(*this, "", 1);
    } catch (...) {
        // Closing never stops on the settings.
    }
    RecordFrames.clear();
    try {
        platform::TIniFile ini(FontIniPath(true));
        ini.WriteString("word", "font", FontToHexStr(RzButtonEdit2->Font()));
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // Say the font was not kept, then go on closing.
        Application().ShowException(e.what());
    }
    try {
        if (!FRecordFolder.empty() && utility::PathKind(FRecordFolder) == 2)
            utility::DeleteFolderSilently(FRecordFolder);
    } catch (...) {
    }
    FRecordFolderOwner.Release();
}

void Tf_main::FormResize(TComponent*)
{
    try {
        SetActiveControl(nullptr);
        SetActiveControl(ShockwaveFlash1);
        Application().OnMessage = [this](TMsg& msg, bool& handled) { AppMessage(msg, handled); };
    } catch (...) {
    }
}

void Tf_main::AppMessage(TMsg& Msg, bool& Handled)
{
    try {
        if (Msg.hwnd == nullptr || Msg.hwnd != ShockwaveFlash1->Handle())
            return;
        // The player's menu and full screen would move or resize the movie under a run.
        if (!runLocks_.empty()) {
            Handled = true;
            return;
        }
        if (Msg.message == WM_RBUTTONDOWN) {
            int x = 0, y = 0;
            CursorPos(x, y);
            PopupMenu1->Popup(x, y);
            Handled = true;
        } else if (Msg.message == WM_LBUTTONDBLCLK && BorderStyle() == TBorderStyle::bsSizeable) {
            N4Click(this);
            Handled = true;
        }
    } catch (...) {
    }
}

void Tf_main::PageControl1Changing(TComponent*, bool& AllowChange) { AllowChange = FIdle; }

void Tf_main::Button4Click(TComponent*) { Close(); }

}  // namespace app
