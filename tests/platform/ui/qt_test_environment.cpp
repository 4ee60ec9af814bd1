/*
 * Registers a gtest global environment that sets up the single ui application before the first
 * test and finalizes it after the last one. PumpUntil and PumpFor poll a condition while the
 * application processes pending messages, pausing 2 ms between passes.
 */
#include "qt_test_environment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

#include "platform/ui/application.h"

namespace uitest {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ui::Application().Initialize();
    }
    void TearDown() override { ui::Application().Finalize(); }
};

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        ui::Application().ProcessMessages();
        QThread::msleep(2);
    }
    return true;
}

void PumpFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

ScriptedDialogsScope::ScriptedDialogsScope() { ui::SetDialogDriver(&dialogs); }
ScriptedDialogsScope::~ScriptedDialogsScope() { ui::SetDialogDriver(nullptr); }

}  // namespace uitest
