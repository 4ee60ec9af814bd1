#pragma once
// The desktop's standard D-Bus services keep the machine awake while the program works:
// the screen saver service (org.freedesktop.ScreenSaver) against the screen saver, the
// session's power manager (org.freedesktop.PowerManagement.Inhibit) or else logind
// (org.freedesktop.login1, system bus) against sleep. Whatever answers holds an inhibition
// until Release; where nothing answers, nothing happens. No setting is changed.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <optional>

#include "utility/keep_awake.h"

namespace app {

class TDesktopSleepInhibitor : public utility::TSleepInhibitor {
public:
    // The user's session bus and the system bus.
    explicit TDesktopSleepInhibitor(const QString& applicationName);
    TDesktopSleepInhibitor(const QString& applicationName, const QDBusConnection& session,
                           const QDBusConnection& system);
    ~TDesktopSleepInhibitor() override;

    bool Inhibit(const std::string& reason) override;
    void Release() override;

    // How long one call may wait for a service, in milliseconds.
    int CallTimeoutMs = 2000;

private:
    std::optional<uint> CookieFrom(QDBusConnection& bus, const QString& service, const QString& path,
                                   const QString& interface, const QString& reason) const;
    void GiveBackCookie(QDBusConnection& bus, const QString& service, const QString& path,
                        const QString& interface, std::optional<uint>& cookie) const;

    QString applicationName_;
    QDBusConnection session_;
    QDBusConnection system_;
    std::optional<uint> screenSaverCookie_;
    std::optional<uint> powerCookie_;
    QDBusUnixFileDescriptor loginLock_;  // logind's inhibition lasts while this is open
};

}  // namespace app
