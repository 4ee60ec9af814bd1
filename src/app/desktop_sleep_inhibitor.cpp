/*
 * Holds the desktop awake over D-Bus. Inhibit first asks the session's screen saver service, then
 * the session's power manager, and only when the power manager gave no cookie asks logind on the
 * system bus. Cookies are kept in optional fields and logind's lock as a file descriptor. Release
 * hands each cookie back with UnInhibit and drops the descriptor. Inhibit releases before asking
 * again, and the destructor releases too, so inhibitions never pile up.
 */
#include "app/desktop_sleep_inhibitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariant>

namespace app {

namespace {

// The screen saver service uses its service name as its interface name as well; see its calls in
// Inhibit and Release.
const QString kScreenSaverService = "org.freedesktop.ScreenSaver";
const QString kScreenSaverPath = "/org/freedesktop/ScreenSaver";
const QString kPowerService = "org.freedesktop.PowerManagement";
const QString kPowerPath = "/org/freedesktop/PowerManagement/Inhibit";
const QString kPowerInterface = "org.freedesktop.PowerManagement.Inhibit";
const QString kLoginService = "org.freedesktop.login1";
const QString kLoginPath = "/org/freedesktop/login1";
const QString kLoginInterface = "org.freedesktop.login1.Manager";

// Only a service that is there is asked, so no call waits on one being started.
bool Answers(QDBusConnection& bus, const QString& service)
{
    // A bus that did not connect, such as a missing session bus, counts as no service.
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* daemon = bus.interface();
    return daemon != nullptr && daemon->isServiceRegistered(service).value();
}

}  // namespace

TDesktopSleepInhibitor::TDesktopSleepInhibitor(const QString& applicationName)
    : TDesktopSleepInhibitor(applicationName, QDBusConnection::sessionBus(), QDBusConnection::systemBus())
{
}

TDesktopSleepInhibitor::TDesktopSleepInhibitor(const QString& applicationName, const QDBusConnection& session,
                                               const QDBusConnection& system)
    : applicationName_(applicationName), session_(session), system_(system)
{
}

TDesktopSleepInhibitor::~TDesktopSleepInhibitor() { Release(); }

std::optional<uint> TDesktopSleepInhibitor::CookieFrom(QDBusConnection& bus, const QString& service,
                                                       const QString& path, const QString& interface,
                                                       const QString& reason) const
{
    if (!Answers(bus, service))
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Inhibit");
    // Inhibit takes the application name and the reason. The reply must hold exactly one argument,
    // the cookie.
    call << applicationName_ << reason;
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    bool ok = false;
    const uint cookie = reply.arguments().front().toUInt(&ok);
    // A reply that does not convert to an unsigned integer gives no cookie.
    return ok ? std::optional<uint>(cookie) : std::nullopt;
}

void TDesktopSleepInhibitor::GiveBackCookie(QDBusConnection& bus, const QString& service, const QString& path,
                                            const QString& interface, std::optional<uint>& cookie) const
{
    if (!cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "UnInhibit");
    call << *cookie;
    // The cookie is cleared before the call, so a failed or throwing UnInhibit can never send the
    // same cookie twice.
    cookie.reset();
    // The service drops the inhibition of a client that goes away, so a lost reply costs nothing.
    bus.call(call, QDBus::Block, CallTimeoutMs);
}

bool TDesktopSleepInhibitor::Inhibit(const std::string& reason)
{
    Release();
    const QString why = QString::fromStdString(reason);
    screenSaverCookie_ = CookieFrom(session_, kScreenSaverService, kScreenSaverPath, kScreenSaverService, why);
    powerCookie_ = CookieFrom(session_, kPowerService, kPowerPath, kPowerInterface, why);
    // logind is asked only when the power manager gave nothing, so sleep is not held through two
    // services at once.
    if (!powerCookie_ && Answers(system_, kLoginService)) {
        QDBusMessage call = QDBusMessage::createMethodCall(kLoginService, kLoginPath, kLoginInterface, "Inhibit");
        // logind's arguments are what to block, who, why and the mode; the reply is a descriptor
        // that holds the lock.
        call << QString("sleep:idle") << applicationName_ << why << QString("block");
        const QDBusMessage reply = system_.call(call, QDBus::Block, CallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
            loginLock_ = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().front());
    }
    // True when at least one of the three inhibitions is held.
    return screenSaverCookie_ || powerCookie_ || loginLock_.isValid();
}

void TDesktopSleepInhibitor::Release()
{
    // Only the cookie calls are guarded; the descriptor below is dropped even when one of them
    // throws.
    try {
        GiveBackCookie(session_, kScreenSaverService, kScreenSaverPath, kScreenSaverService, screenSaverCookie_);
        GiveBackCookie(session_, kPowerService, kPowerPath, kPowerInterface, powerCookie_);
    } catch (...) {
        // Giving back is best effort: the services end a gone client's inhibitions themselves.
    }
    // Closing logind's descriptor ends its inhibition.
    loginLock_ = QDBusUnixFileDescriptor();
}

}  // namespace app
