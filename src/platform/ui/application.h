#pragma once
// The application object: one Qt application per process, the window message loop and
// one pass of it, the application-wide message hook and the error box that catches
// whatever a handler lets escape.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QWidget;
class QEvent;

namespace ui {

class TForm;

// The two window messages the hook passes on, with their Windows codes.
enum : uint32_t { WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204 };

struct TMsg {
    void* hwnd = nullptr;  // the control's Handle() the message is for
    uint32_t message = 0;
    int x = 0, y = 0;      // screen position of the mouse
};
using TMessageEvent = std::function<void(TMsg& msg, bool& handled)>;

class TApplication {
public:
    TApplication();
    ~TApplication();

    // Creates the Qt application on first call; later calls do nothing. Without arguments
    // the program's name stands in for the command line.
    void Initialize(int argc = 0, char** argv = nullptr);
    bool Initialized() const { return qapp_ != nullptr; }
    // Ends the Qt application; every window must be gone by then.
    void Finalize();

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // One pass of the message loop: handles every event waiting now, then returns.
    void ProcessMessages();
    // Shows the main form and runs the loop until the main form closes.
    int Run(TForm& mainForm);
    void Terminate();
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }

    // Sees every right-button press and left double-click of any control before it does;
    // setting handled keeps the message from the control.
    TMessageEvent OnMessage;
    // Offers one message to OnMessage; true when handled.
    bool DispatchMessage(TMsg& msg);

    // The default error box: the message, the application title, an error icon.
    void ShowException(const std::string& message);

    // Every event, before its first receiver: the message hook and forms' key preview.
    bool FilterEvent(QWidget* receiver, QEvent* e);

private:
    int argc_ = 1;
    std::vector<char*> argv_;
    std::string argv0_ = "QzSwfConverter";
    std::unique_ptr<QApplication> qapp_;
    std::string title_;
    TForm* mainForm_ = nullptr;
};

TApplication& Application();

}  // namespace ui
