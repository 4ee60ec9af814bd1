#pragma once

namespace app {

// The program: one instance per user, the main window and the message loop until it closes.
int ProgramMain(int argc, char** argv);

}  // namespace app
