// Classes that need a network, a user or a controller answer as the reference player does
// without them: the local NetConnection connects, servers are never reached, file dialogs
// are cancelled, and there are no game controllers. Capabilities describes this machine
// and, as there, only the player makes one; with no screen reader, accessibility is
// never active.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

// Local 1 holds the NetConnection and local 2 the FileReferenceList; each handler is read as a
// property of local 0, so it runs as a closure bound to the main object.
TEST(Avm2Offline, ConnectionsToServersFailAndDialogsAreCancelled) {
    As3Movie a;
    AbcBuilder& b = a.b;
    uint32_t info = b.QName("info"), code = b.QName("code"), level = b.QName("level");
    uint32_t addListener = b.QName("addEventListener"), connect = b.QName("connect"), browse = b.QName("browse");
    uint32_t connected = b.QName("connected"), uri = b.QName("uri");
    // onStatus(e): trace(e.info.code + " " + e.info.level); onCancel(e): trace(e.type).
    Code status;
    a.Trace(status, [&](Code& c) {
        // Reads the event from local 1, the handler's first argument, and joins info.code, a space
        // and info.level with two string adds.
        c.Op(kGetLocal1).Op(kGetProperty, info).Op(kGetProperty, code).Op(kPushString, b.String(" ")).Op(kAdd);
        c.Op(kGetLocal1).Op(kGetProperty, info).Op(kGetProperty, level).Op(kAdd);
    });
    uint32_t onStatus = a.Method("onStatus", status, 1);
    Code cancel;
    a.Trace(cancel, [&](Code& c) { c.Op(kGetLocal1).Op(kGetProperty, b.QName("type")); });
    uint32_t onCancel = a.Method("onCancel", cancel, 1);

    Code& c = a.ctor;
    New(a, c, "flash.net", "NetConnection", {});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).Op(kPushString, b.String("netStatus")).Op(kGetLocal0).Op(kGetProperty, onStatus);
    c.Op(kCallPropVoid, addListener, 2);
    // The Success status line is expected before the uri trace, so the local connect(null)
    // dispatches its netStatus event during the call itself, and uri stays null afterwards.
    c.Op(kGetLocal1).Op(kPushNull).Op(kCallPropVoid, connect, 1);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, uri); });
    // Connecting to a server gives no immediate event: connected is still false right after the
    // call, and the Failed error line only comes after the constructor has stopped.
    c.Op(kGetLocal1).Op(kPushString, b.String("rtmp://example.org/app")).Op(kCallPropVoid, connect, 1);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, connected); });
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, b.QName("maxPeerConnections")); });

    New(a, c, "flash.net", "FileReferenceList", {});
    c.Op(kSetLocal2);
    c.Op(kGetLocal2).Op(kPushString, b.String("cancel")).Op(kGetLocal0).Op(kGetProperty, onCancel);
    c.Op(kCallPropVoid, addListener, 2);
    // browse returns true and leaves the dialog open; its cancel event is only expected at the
    // very end, and fileList is read as an empty list meanwhile.
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kCallProperty, browse, 0); });
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kGetProperty, b.QName("fileList")).Op(kGetProperty, b.QName("length")); });
    a.Trace(c, [&](Code& x) {
        // numDevices is read as a static on the GameInput class itself and is expected to be 0.
        x.Op(kGetLex, b.QName("GameInput", b.PackageNs("flash.ui"))).Op(kGetProperty, b.QName("numDevices"));
    });
    // A second dialog while one is open is refused.
    c.Op(kGetLocal2).Op(kCallPropVoid, browse, 0);

    EXPECT_EQ(Play(a.Movie({}, 2), 2),
              "NetConnection.Connect.Success status\n"
              "null\n"
              "false\n"
              "8\n"
              "true\n"
              "0\n"
              "0\n"
              "Error: Error #2041: Only one file browsing session may be performed at a time.\n"
              "\tat flash.net::FileReferenceList/browse()\n"
              "\tat Main()\n"
              "NetConnection.Connect.Failed error\n"
              "cancel\n");
}

TEST(Avm2Offline, CapabilitiesDescribeThisMachineAndCannotBeMade) {
    As3Movie a;
    AbcBuilder& b = a.b;
    uint32_t capabilities = b.QName("Capabilities", b.PackageNs("flash.system"));
    Code& c = a.ctor;
    // Each name is read as a static through GetLex; the expected values describe a Linux machine
    // with a 1920-pixel-wide screen, no audio and a player that is not a debugger.
    for (const char* name : {"playerType", "os", "version", "isDebugger", "hasAudio", "screenResolutionX"})
        a.Trace(c, [&](Code& x) { x.Op(kGetLex, capabilities).Op(kGetProperty, b.QName(name)); });
    // Construction throws ArgumentError #2012 after the six values are traced, so the pop is never
    // reached.
    c.Op(kFindPropStrict, capabilities).Op(kConstructProp, capabilities, 0).Op(kPop);

    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "ActiveX\n"
              "Linux\n"
              "LNX 10,0,0,0\n"
              "false\n"
              "false\n"
              "1920\n"
              "ArgumentError: Error #2012: Capabilities$ class cannot be instantiated.\n"
              "\tat Main()\n");
}

TEST(Avm2Offline, AccessibilityIsNeverActiveAndItsPropertiesStartEmpty) {
    As3Movie a;
    AbcBuilder& b = a.b;
    uint32_t accessibility = b.QName("Accessibility", b.PackageNs("flash.accessibility"));
    uint32_t properties = b.QName("AccessibilityProperties", b.PackageNs("flash.accessibility"));
    Code& c = a.ctor;
    a.Trace(c, [&](Code& x) { x.Op(kGetLex, accessibility).Op(kGetProperty, b.QName("active")); });
    // updateProperties is called only to show that it runs with no output and no error while
    // accessibility is inactive.
    c.Op(kGetLex, accessibility).Op(kCallPropVoid, b.QName("updateProperties"), 0);
    // A fresh AccessibilityProperties is kept in local 1, and silent is expected to start false.
    c.Op(kFindPropStrict, properties).Op(kConstructProp, properties, 0).Op(kSetLocal1);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, b.QName("silent")); });
    c.Op(kGetLocal1).Op(kPushString, b.String("Play")).Op(kSetProperty, b.QName("name"));
    a.Trace(c, [&](Code& x) {
        // description starts as an empty string, so the joined trace is the separator followed by
        // the name set just above: "|Play".
        x.Op(kGetLocal1).Op(kGetProperty, b.QName("description")).Op(kPushString, b.String("|")).Op(kAdd);
        x.Op(kGetLocal1).Op(kGetProperty, b.QName("name")).Op(kAdd);
    });
    // Like Capabilities, the Accessibility class refuses construction with ArgumentError #2012,
    // which is the last line expected.
    c.Op(kFindPropStrict, accessibility).Op(kConstructProp, accessibility, 0).Op(kPop);

    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "false\n"
              "false\n"
              "|Play\n"
              "ArgumentError: Error #2012: Accessibility$ class cannot be instantiated.\n"
              "\tat Main()\n");
}

}  // namespace
