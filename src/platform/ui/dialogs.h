#pragma once
// The dialog components of a form: file open and save, picture open, font and colour.
// Execute shows the dialog through the dialog driver and answers whether it was confirmed.
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/font.h"
#include "platform/ui/component.h"

namespace ui {

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
    std::string Title;
    std::string Filter;      // "description|mask|..."
    std::string DefaultExt;  // without the dot
    std::string InitialDir;
    std::string FileName;    // the chosen file (the first of several)
    bool MultiSelect = false;
    bool OverwritePrompt = false;
    const std::vector<std::string>& Files() const { return files_; }
    bool Execute();

protected:
    bool save_ = false;

private:
    std::vector<std::string> files_;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) { save_ = true; }
};

// Opens pictures of the formats the program reads.
class TOpenPictureDialog : public TOpenDialog {
public:
    explicit TOpenPictureDialog(TComponent* owner);
};

class TFontDialog : public TComponent {
public:
    explicit TFontDialog(TComponent* owner) : TComponent(owner) {}
    platform::TFont Font;
    bool Execute();
};

class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* owner) : TComponent(owner) {}
    platform::TColor Color = platform::clBlack;
    bool Execute();
};

}  // namespace ui
