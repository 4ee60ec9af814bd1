/*
 * Saves and restores a form's position and size and the state of its named components in an INI
 * file. Each form gets a section named after it, with one key per component name. LoadFormSettings
 * places the form, then loads each component and recurses into nested forms. SaveFormSettings
 * writes the geometry and then the components. Before recursing into a nested form it flushes and
 * closes its own INI object, and it reopens the file afterwards. Each component type has its own
 * stored form: scrambled text for password edits, an index for drop-down lists, and one boolean
 * per item for popup menus.
 */
#include "app/form_settings.h"

#include <cstdint>
#include <memory>

#include "app/font_text.h"
#include "platform/delphi_math.h"
#include "platform/ini_file.h"
#include "platform/ui/application.h"
#include "platform/ui/containers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/range_controls.h"
#include "platform/ui/screen.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/standard_controls.h"
#include "utility/folder_helpers.h"
#include "utility/utility_unit.h"

namespace app {

using namespace ui;

std::string DefaultSettingsPath(bool createFolder)
{
    return utility::GetSettingsFolder(createFolder) + utility::ProgramTitle() + ".ini";
}

namespace {

std::string PathOrDefault(const std::string& iniPath, bool create)
{
    // An empty path means the default file. Loading passes false so it never creates the folder;
    // saving passes true.
    return iniPath.empty() ? DefaultSettingsPath(create) : iniPath;
}

std::unique_ptr<platform::TIniFile> ReopenSettingsIni(const std::string& path)
{
    Application().ProcessMessages();
    return std::make_unique<platform::TIniFile>(path);
}

void ReleaseSettingsIni(std::unique_ptr<platform::TIniFile>& ini)
{
    if (!ini)
        return;
    // The pointer is emptied before flushing, so if UpdateFile throws, a second release finds
    // nothing left to flush.
    std::unique_ptr<platform::TIniFile> doomed = std::move(ini);
    doomed->UpdateFile();
}

void SaveComponent(platform::TIniFile& ini, const std::string& section, TComponent* c)
{
    const std::string& key = c->Name();
    // The first matching test wins, so the order decides a component that matches two types. A
    // button edit's text is never scrambled.
    if (auto* e = dynamic_cast<TButtonEdit*>(c))
        ini.WriteString(section, key, e->Text());
    else if (auto* e = dynamic_cast<TEdit*>(c))
        ini.WriteString(section, key, e->PasswordChar() ? ScrambleText(e->Text()) : e->Text());
    else if (auto* d = dynamic_cast<TColorDialog*>(c))
        ini.WriteInteger(section, key, static_cast<int64_t>(d->Color));
    else if (auto* s = dynamic_cast<TSpinEdit*>(c))
        ini.WriteString(section, key, s->Text());
    else if (auto* b = dynamic_cast<TComboBox*>(c)) {
        // A drop-down list stores its index; an editable combo stores its text.
        if (b->Style() == TComboBoxStyle::csDropDownList)
            ini.WriteInteger(section, key, b->ItemIndex());
        else
            ini.WriteString(section, key, b->Text());
    } else if (auto* k = dynamic_cast<TCheckBox*>(c))
        ini.WriteBool(section, key, k->Checked());
    else if (auto* g = dynamic_cast<TRadioGroup*>(c))
        ini.WriteInteger(section, key, g->ItemIndex());
    else if (auto* r = dynamic_cast<TRadioButton*>(c))
        ini.WriteBool(section, key, r->Checked());
    else if (auto* sb = dynamic_cast<TSpeedButton*>(c))
        ini.WriteString(section, key, sb->Hint());
    else if (auto* t = dynamic_cast<TTrackBar*>(c))
        ini.WriteInteger(section, key, t->Position());
    else if (auto* sp = dynamic_cast<TSplitter*>(c))
        ini.WriteInteger(section, key, sp->Position());
    else if (auto* m = dynamic_cast<TPopupMenu*>(c)) {
        // Each menu item gets its own key, the menu's name and the item's name joined by "_".
        for (TMenuItem* item : m->Items())
            ini.WriteBool(section, key + "_" + item->Name(), item->Checked());
    } else if (auto* p = dynamic_cast<TPageControl*>(c))
        ini.WriteInteger(section, key, p->ActivePageIndex());
}

int ReadInt(platform::TIniFile& ini, const std::string& section, const std::string& key, int fallback)
{
    const int64_t v = ini.ReadInteger(section, key, fallback);
    // A stored value outside int range, such as 3000000000, falls back as if missing.
    return v < INT32_MIN || v > INT32_MAX ? fallback : static_cast<int>(v);
}

void LoadComponent(platform::TIniFile& ini, const std::string& section, TComponent* c, bool restorePage)
{
    const std::string& key = c->Name();
    if (auto* e = dynamic_cast<TButtonEdit*>(c))
        e->SetText(ini.ReadString(section, key, e->Text()));
    else if (auto* e = dynamic_cast<TEdit*>(c)) {
        // Password edits read scrambled entries. A blank entry leaves the text unchanged.
        if (!e->PasswordChar()) {
            e->SetText(ini.ReadString(section, key, e->Text()));
        } else {
            try {
                const std::string stored = ini.ReadString(section, key, "");
                if (!platform::Trim(stored).empty())
                    e->SetText(UnscrambleText(stored));
            } catch (const std::exception&) {
                // A damaged password entry leaves the edit as it was.
            }
        }
    } else if (auto* d = dynamic_cast<TColorDialog*>(c))
        d->Color = static_cast<platform::TColor>(ini.ReadInteger(section, key, d->Color));
    else if (auto* s = dynamic_cast<TSpinEdit*>(c))
        s->SetText(ini.ReadString(section, key, s->Text()));
    else if (auto* b = dynamic_cast<TComboBox*>(c)) {
        if (b->Style() == TComboBoxStyle::csDropDownList) {
            try {
                int index = ReadInt(ini, section, key, 0);
                // A stored -1, meaning no selection, becomes 0. The index is also kept as text in
                // the hint.
                if (index == -1)
                    index = 0;
                b->SetHint(platform::IntToStr(index));
                b->SetItemIndex(index);
            } catch (const std::exception&) {
            }
        } else {
            b->SetText(ini.ReadString(section, key, b->Text()));
        }
    } else if (auto* k = dynamic_cast<TCheckBox*>(c))
        k->SetChecked(ini.ReadBool(section, key, k->Checked()));
    else if (auto* g = dynamic_cast<TRadioGroup*>(c))
        g->SetItemIndex(ReadInt(ini, section, key, g->ItemIndex()));
    else if (auto* r = dynamic_cast<TRadioButton*>(c))
        r->SetChecked(ini.ReadBool(section, key, r->Checked()));
    else if (auto* t = dynamic_cast<TTrackBar*>(c))
        t->SetPosition(ReadInt(ini, section, key, t->Position()));
    else if (auto* sp = dynamic_cast<TSplitter*>(c))
        sp->SetPosition(ReadInt(ini, section, key, sp->Position()));
    else if (auto* m = dynamic_cast<TPopupMenu*>(c)) {
        for (TMenuItem* item : m->Items())
            item->SetChecked(ini.ReadBool(section, key + "_" + item->Name(), item->Checked()));
    } else if (auto* p = dynamic_cast<TPageControl*>(c)) {
        if (restorePage)
            p->SetActivePageIndex(ReadInt(ini, section, key, 0));
    }
}

// Restores the saved bounds clamped to the work area: width from 100 to the maximised width,
// height from 80 to the work area height, and left and top pulled back inside. Otherwise it can
// size the form to fill the work area.
void PlaceForm(TForm& form, platform::TIniFile& ini, bool restorePosition, bool fillWorkArea)
{
    const platform::TRect wa = WorkAreaRect();
    const int maxW = MaximizedWindowWidth();
    // Where a maximised window's left edge lies relative to the work area.
    const int m = (wa.Width() - maxW) / 2;
    const std::string& section = form.Name();
    if (restorePosition) {
        int left = ReadInt(ini, section, "left", form.Left());
        int top = ReadInt(ini, section, "top", form.Top());
        int width = ReadInt(ini, section, "width", form.Width());
        int height = ReadInt(ini, section, "height", form.Height());
        if (width > maxW)
            width = maxW;
        if (width < 100)
            width = 100;
        if (height > wa.Height())
            height = wa.Height();
        if (height < 80)
            height = 80;
        if (left < wa.Left + m)
            left = wa.Left + m;
        // A left edge at or past the limit is moved so the right edge meets it: limit 1936 and
        // width 800 give left 1136.
        if (left >= wa.Left + maxW)
            left = wa.Left + maxW - width;
        if (top < wa.Top)
            top = wa.Top;
        // Same rule as for left: a top below the work area is moved so the bottom edge meets the
        // work area's bottom.
        if (top >= wa.Top + wa.Height())
            top = wa.Top + wa.Height() - height;
        form.SetBounds(left, top, width, height);
    } else if (fillWorkArea) {
        // The form is made normal before it is sized to fill the work area.
        if (form.WindowState() != TWindowState::wsNormal)
            form.SetWindowState(TWindowState::wsNormal);
        form.SetBounds(wa.Left + m, wa.Top, maxW, wa.Height());
    }
}

}  // namespace

void LoadFormSettings(TForm& form, const std::string& iniPath, bool restorePosition, bool fillWorkArea, int skipTag,
                      bool restorePage)
{
    platform::TIniFile ini(PathOrDefault(iniPath, false));
    // A form tagged skipTag keeps its place, but its components still load.
    if (form.Tag != skipTag)
        PlaceForm(form, ini, restorePosition, fillWorkArea);
    Application().ProcessMessages();
    for (TComponent* c : form.Components()) {
        // Nameless components are skipped, and so is any component tagged skipTag, nested forms
        // included.
        if (c->Name().empty() || c->Tag == skipTag)
            continue;
        // A nested form reads its own section, from the path as the caller passed it.
        if (auto* nested = dynamic_cast<TForm*>(c))
            LoadFormSettings(*nested, iniPath, restorePosition, fillWorkArea, skipTag, restorePage);
        else
            LoadComponent(ini, form.Name(), c, restorePage);
    }
}

void SaveFormSettings(TForm& form, const std::string& iniPath, int skipTag)
{
    const std::string path = PathOrDefault(iniPath, true);
    std::unique_ptr<platform::TIniFile> ini = ReopenSettingsIni(path);
    try {
        const std::string& section = form.Name();
        ini->WriteInteger(section, "left", form.Left());
        ini->WriteInteger(section, "top", form.Top());
        ini->WriteInteger(section, "width", form.Width());
        ini->WriteInteger(section, "height", form.Height());
        for (TComponent* c : form.Components()) {
            // Nameless components would all land on one empty key: the load skips them, so does the save.
            if (c->Name().empty())
                continue;
            // Nested forms are saved whatever their Tag; within them, components still honour
            // skipTag.
            if (auto* nested = dynamic_cast<TForm*>(c)) {
                // The outer file is flushed and closed before the nested save and reopened
                // afterwards. Its later flush then carries the nested form's section instead of
                // writing over it.
                ReleaseSettingsIni(ini);
                SaveFormSettings(*nested, path, skipTag);
                ini = ReopenSettingsIni(path);
            } else if (c->Tag != skipTag) {
                SaveComponent(*ini, section, c);
            }
        }
    } catch (...) {
        // On failure, whatever was written is flushed, and the error is passed on.
        ReleaseSettingsIni(ini);
        Application().ProcessMessages();
        throw;
    }
    ReleaseSettingsIni(ini);
    Application().ProcessMessages();
}

}  // namespace app
