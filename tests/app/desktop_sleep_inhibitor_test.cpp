// The desktop inhibitor against a session bus of the test's own (dbus-daemon) with fake
// screen saver, power manager and logind services: what each is asked, and that every
// inhibition is given back; with no such service nothing is held. Skipped without dbus-daemon.
#include "app/desktop_sleep_inhibitor.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "support/test_files.h"

namespace {

// A service that answers Inhibit and UnInhibit and notes every call. It lives on a thread of
// its own: the inhibitor's calls block the test's thread until the reply comes.
class FakeService : public QDBusVirtualObject {
public:
    // logind hands out a descriptor whose closing ends the inhibition; the others a cookie.
    explicit FakeService(bool login) : login_(login) {}

    // Records each call (member name and arguments as strings) and then answers by member. A
    // logind Inhibit gets the write end of a new pipe. Other Inhibit calls get the next cookie,
    // and UnInhibit gets an empty reply. Any other member returns false and no reply is sent here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // handleMessage runs on the service thread while the test thread reads Calls(), so both
        // take this mutex.
        const std::lock_guard lock(mutex_);
        std::vector<QString> args;
        for (const QVariant& v : message.arguments())
            args.push_back(v.toString());
        calls.push_back({message.member(), args});
        QDBusMessage reply;
        if (message.member() == "Inhibit" && login_) {
            int ends[2];
            // If the pipe cannot be made, the call is left unanswered and the inhibitor's logind
            // request fails.
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return false;
            // The read end is kept so the test can detect, through WriterClosed, when every copy
            // of the write end has been closed.
            lockReadEnd = ends[0];
            reply = message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])));
            ::close(ends[1]);  // the descriptor object keeps its own copy until it is sent
        } else if (message.member() == "Inhibit") {
            // Cookies count up from 40, so each service's first Inhibit returns 41, which is the
            // cookie the tests expect back in UnInhibit.
            reply = message.createReply(QVariant::fromValue(++lastCookie));
        } else if (message.member() == "UnInhibit") {
            reply = message.createReply();
        } else {
            return false;
        }
        connection.send(reply);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Returns a copy made under the lock, so the test compares a stable snapshot while the service
    // thread goes on.
    std::vector<std::pair<QString, std::vector<QString>>> Calls()
    {
        const std::lock_guard lock(mutex_);
        return calls;
    }

    std::vector<std::pair<QString, std::vector<QString>>> calls;
    uint lastCookie = 40;
    int lockReadEnd = -1;

private:
    bool login_;
    std::mutex mutex_;
};

// True once every writer of the pipe has closed its end.
bool WriterClosed(int readEnd)
{
    // Waits up to one second. Data or a timeout gives false. Only a read of zero bytes, meaning
    // end of file, counts as closed, and that happens once no write end is open.
    pollfd p{readEnd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0)
        return false;
    char c;
    return ::read(readEnd, &c, 1) == 0;
}

class DesktopSleepInhibitorTest : public ::testing::Test {
protected:
    // Starts a private session bus in the temp folder with a policy that lets any connection own
    // names and send anywhere. --print-address=1 writes the bus address to stdout, and the first
    // line is read as that address.
    void SetUp() override
    {
        if (!testsupport::HaveTool("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon is not installed: no bus to test the desktop inhibitor on";
        const std::string config = dir / "bus.conf";
        testsupport::WriteFileText(config, "<busconfig><type>session</type><listen>unix:dir=" + dir.Path().string() +
                                               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + QString::fromStdString(config)});
        ASSERT_TRUE(daemon_.waitForReadyRead(10000)) << daemon_.readAllStandardError().toStdString();
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
        // One client connection, named "inhibitor", which the tests pass to the inhibitor for both
        // of its bus arguments.
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "inhibitor"));
        ASSERT_TRUE(client_->isConnected());
        // The service thread must run before any service is called: the inhibitor's calls block
        // the test thread until a reply comes.
        serviceThread_.start();
    }

    // The order matters. Connections are closed and the service thread is stopped before the
    // services are deleted, so no handleMessage can run on a deleted object. The daemon goes last.
    void TearDown() override
    {
        services_.clear();
        for (const QString& name : serviceConnections_)
            QDBusConnection::disconnectFromBus(name);
        QDBusConnection::disconnectFromBus("inhibitor");
        serviceThread_.quit();
        serviceThread_.wait();
        for (FakeService* s : owned_)
            delete s;
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // Registers a fake service under its well-known name on a connection of its own.
    FakeService* Serve(const QString& name, const QString& path, bool login = false)
    {
        // The raw pointer stays owned by owned_ and is deleted in TearDown.
        auto* service = new FakeService(login);
        owned_.push_back(service);
        service->moveToThread(&serviceThread_);
        // Each service has its own connection, named after the service, so each owns one
        // well-known name and TearDown can disconnect it by that name.
        QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
        serviceConnections_.push_back(name);
        EXPECT_TRUE(bus.registerVirtualObject(path, service));
        EXPECT_TRUE(bus.registerService(name));
        services_[name] = service;
        return service;
    }

    testsupport::TempDir dir;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> client_;
    QThread serviceThread_;
    std::vector<FakeService*> owned_;
    std::vector<QString> serviceConnections_;
    std::map<QString, FakeService*> services_;
};

}  // namespace

TEST_F(DesktopSleepInhibitorTest, TheScreenSaverAndPowerManagerHoldItUntilItIsGivenBack)
{
    FakeService* screenSaver = Serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver");
    FakeService* power = Serve("org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit");
    // Logind is registered but must stay unasked, since the two session services already took the
    // inhibition.
    FakeService* login = Serve("org.freedesktop.login1", "/org/freedesktop/login1", true);
    app::TDesktopSleepInhibitor inhibitor("QzSwfConverter", *client_, *client_);

    EXPECT_TRUE(inhibitor.Inhibit("正在处理"));
    using Calls = std::vector<std::pair<QString, std::vector<QString>>>;
    EXPECT_EQ(screenSaver->Calls(), (Calls{{"Inhibit", {"QzSwfConverter", "正在处理"}}}));
    EXPECT_EQ(power->Calls(), (Calls{{"Inhibit", {"QzSwfConverter", "正在处理"}}}));
    EXPECT_TRUE(login->Calls().empty()) << "the session's power manager answered for sleep";

    inhibitor.Release();
    EXPECT_EQ(screenSaver->Calls().back(), (std::pair<QString, std::vector<QString>>{"UnInhibit", {"41"}}));
    EXPECT_EQ(power->Calls().back(), (std::pair<QString, std::vector<QString>>{"UnInhibit", {"41"}}));
    // A second Release must send no UnInhibit, so each service still has exactly two calls.
    inhibitor.Release();  // nothing is held twice
    EXPECT_EQ(screenSaver->Calls().size(), 2u);
    EXPECT_EQ(power->Calls().size(), 2u);
}

TEST_F(DesktopSleepInhibitorTest, LogindHoldsSleepWhileItsDescriptorIsOpen)
{
    FakeService* login = Serve("org.freedesktop.login1", "/org/freedesktop/login1", true);
    app::TDesktopSleepInhibitor inhibitor("QzSwfConverter", *client_, *client_);

    EXPECT_TRUE(inhibitor.Inhibit("正在处理"));
    const auto calls = login->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "Inhibit");
    EXPECT_EQ(calls[0].second, (std::vector<QString>{"sleep:idle", "QzSwfConverter", "正在处理", "block"}));
    ASSERT_GE(login->lockReadEnd, 0);
    // A zero-timeout poll returning 0 means no data and no end of file, so a write end is still
    // open in the inhibitor.
    pollfd p{login->lockReadEnd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the inhibitor keeps the descriptor open";

    inhibitor.Release();
    EXPECT_TRUE(WriterClosed(login->lockReadEnd));
    ::close(login->lockReadEnd);
}

TEST_F(DesktopSleepInhibitorTest, WithoutAnyServiceNothingIsHeld)
{
    // The system bus argument is a connection under a name that was never connected, and the
    // session bus serves no inhibitor names. Inhibit finds nothing and reports false, and Release
    // must cope with holding nothing.
    app::TDesktopSleepInhibitor inhibitor("QzSwfConverter", *client_, QDBusConnection("no system bus"));
    EXPECT_FALSE(inhibitor.Inhibit("正在处理"));
    inhibitor.Release();
}
