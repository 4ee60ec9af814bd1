#pragma once
// Every modal thing the window layer shows (message boxes, file, font, colour and folder
// dialogs, the input box, modal forms) goes through one driver. The program uses the Qt
// driver; tests install a scripted one that records each request and answers from queues,
// so handlers that open dialogs run headless.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/font.h"

namespace ui {

class TForm;

// Message-box flags and results: the Windows values the program passes around.
enum : uint32_t {
    kMbOk = 0x0, kMbOkCancel = 0x1, kMbYesNoCancel = 0x3, kMbYesNo = 0x4,
    kMbIconError = 0x10, kMbIconQuestion = 0x20, kMbIconWarning = 0x30, kMbIconInformation = 0x40,
    kMbTopmost = 0x40000,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

struct TFileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;      // "description|mask|description|mask", masks separated by ";"
    std::string defaultExt;  // without the dot
    std::string initialDir;
    std::string fileName;    // proposed name; the chosen one on return
    bool multiSelect = false;
    bool overwritePrompt = false;
    std::vector<std::string> files;  // every chosen file on return
};

class TDialogDriver {
public:
    virtual ~TDialogDriver() = default;
    virtual int MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner) = 0;
    virtual bool FileDialog(TFileDialogRequest& request) = 0;
    virtual bool FontDialog(platform::TFont& font) = 0;
    virtual bool ColorDialog(platform::TColor& color) = 0;
    // value holds the default on entry and the answer on return.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    virtual bool ChooseFolder(const std::string& caption, const std::string& initialFolder, void* owner,
                              std::string& folder) = 0;
    // Shows the form modally and returns its modal result.
    virtual int ShowModal(TForm& form) = 0;
};

class TQtDialogDriver : public TDialogDriver {
public:
    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner) override;
    bool FileDialog(TFileDialogRequest& request) override;
    bool FontDialog(platform::TFont& font) override;
    bool ColorDialog(platform::TColor& color) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool ChooseFolder(const std::string& caption, const std::string& initialFolder, void* owner,
                      std::string& folder) override;
    int ShowModal(TForm& form) override;
};

// Cancels every dialog unseen (a message box with one button counts as answered): the
// dialogs of a program that is ending, where nothing may wait for an answer.
class TCancellingDialogs : public TDialogDriver {
public:
    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner) override;
    bool FileDialog(TFileDialogRequest&) override { return false; }
    bool FontDialog(platform::TFont&) override { return false; }
    bool ColorDialog(platform::TColor&) override { return false; }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool ChooseFolder(const std::string&, const std::string&, void*, std::string&) override { return false; }
    int ShowModal(TForm&) override { return kIdCancel; }
};

// Records requests and answers from queues; an empty queue answers "cancel" (message
// boxes: IDOK).
class TScriptedDialogs : public TDialogDriver {
public:
    struct Message {
        std::string text;
        std::string caption;
        uint32_t flags = 0;
        void* owner = nullptr;
    };
    struct Input {
        std::string caption, prompt, defaultValue;
    };

    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner) override;
    bool FileDialog(TFileDialogRequest& request) override;
    bool FontDialog(platform::TFont& font) override;
    bool ColorDialog(platform::TColor& color) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool ChooseFolder(const std::string& caption, const std::string& initialFolder, void* owner,
                      std::string& folder) override;
    int ShowModal(TForm& form) override;

    std::vector<Message> messages;
    std::deque<int> messageAnswers;
    std::vector<TFileDialogRequest> fileRequests;
    std::deque<std::vector<std::string>> fileAnswers;  // an empty list cancels
    std::vector<platform::TFont> fontRequests;
    std::deque<std::optional<platform::TFont>> fontAnswers;
    std::deque<std::optional<platform::TColor>> colorAnswers;
    std::vector<Input> inputs;
    std::deque<std::optional<std::string>> inputAnswers;  // nullopt cancels
    std::vector<std::string> folderCaptions;
    std::deque<std::string> folderAnswers;  // "" cancels
    std::vector<TForm*> modalForms;
    std::deque<int> modalAnswers;  // modal result; 2 (cancel) when empty
};

// The driver in use; the Qt driver until another is installed (not owned; nullptr restores Qt).
TDialogDriver& DialogDriver();
void SetDialogDriver(TDialogDriver* driver);

int MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner);
// The input box: the answer, or the default when the box is cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

}  // namespace ui
