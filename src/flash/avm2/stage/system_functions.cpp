// flash.system.fscommand: the player has no host to send commands to, so a command
// does nothing, as in the stand-alone reference player. flash.system.System: collections
// come when the machine decides, so asking for one does nothing. flash.system.Capabilities
// describes the machine the movie plays on as the control would on this one, with the
// same version and system the older scripts' System.capabilities report.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

// fscommand accepts its arguments and always returns undefined.
Value FsCommand(Machine&, const Value&, Args) { return Value(); }

// Shared by gc, pause, resume and pauseForGCIfCollectionImminent, all of which return undefined
// and change nothing.
Value Nothing(Machine&, const Value&, Args) { return Value(); }

// Only the player makes one; new of the class itself fails before any constructor runs.
[[noreturn]] Value NotMade(Machine& m, const Value& cls, Args) {
    // Used as the Capabilities create hook. It throws an ArgumentError whose message argument is
    // the class name followed by "$", and never returns.
    m.Throw(ErrorType::ArgumentError, 2012, {m.ClassName(cls.AsObject()->classObject(), false) + u"$"});
}

// One getter per fixed Boolean answer, chosen by the template argument.
template <bool B>
Value Flag(Machine&, const Value&, Args) { return Value::Bool(B); }
// Returns a fixed integer. Getters declared as Number still hand back an Int value here.
template <int N>
Value Count(Machine&, const Value&, Args) { return Value::Int(N); }
// Defines a getter that returns the given fixed ASCII text each time it is called.
#define QZ_TEXT(name, text) \
    Value name(Machine& m, const Value&, Args) { return lib::Ascii(m, text); }
// Capability strings are constants, so every read gives the same answer whatever the real host is.
QZ_TEXT(Version, "LNX 10,0,0,0")
QZ_TEXT(Os, "Linux")
QZ_TEXT(Manufacturer, "Adobe Linux")
QZ_TEXT(PlayerType, "ActiveX")
QZ_TEXT(Language, "zh-CN")
QZ_TEXT(ScreenColor, "color")
QZ_TEXT(TouchscreenType, "none")
QZ_TEXT(CpuArchitecture, "x86")
QZ_TEXT(MaxLevelIdc, "")
QZ_TEXT(ServerString, "OS=Linux")
#undef QZ_TEXT
Value PixelAspectRatio(Machine&, const Value&, Args) { return Value::Number(1); }

}  // namespace

// fscommand is a package-level function in flash.system, declared with two parameters.
AVM2_NATIVES(system_functions) {
    registry.Add(NativeFunction{"flash.system::fscommand", FsCommand, 2});
    NativeClass s;
    s.qname = "flash.system::System";
    // System is final and abstract, and all of its members are static.
    s.flags = kFinal | kAbstract;
    s.members = {
        Method("gc", Nothing, 0, kStatic),
        Method("pause", Nothing, 0, kStatic),
        Method("resume", Nothing, 0, kStatic),
        Method("pauseForGCIfCollectionImminent", Nothing, 1, kStatic),
        Variable("useCodePage", [](Machine&) { return Value::Bool(false); }, BuiltinType::Boolean, kStatic),
    };
    registry.Add(std::move(s));

    // Capabilities is final, with only static getters and one static method. Scripts read it
    // through the class and never make an instance.
    NativeClass c;
    c.qname = "flash.system::Capabilities";
    c.flags = kFinal;
    // Because create is NotMade, new Capabilities() throws before any constructor runs.
    c.create = NotMade;
    // Each getter is tagged with its declared return type, so scripts see String, Number or
    // Boolean as declared.
    c.members = {
        Returns(Getter("version", Version, kStatic), "String"),
        Returns(Getter("os", Os, kStatic), "String"),
        Returns(Getter("manufacturer", Manufacturer, kStatic), "String"),
        Returns(Getter("playerType", PlayerType, kStatic), "String"),
        Returns(Getter("language", Language, kStatic), "String"),
        Returns(Getter("screenColor", ScreenColor, kStatic), "String"),
        Returns(Getter("touchscreenType", TouchscreenType, kStatic), "String"),
        Returns(Getter("cpuArchitecture", CpuArchitecture, kStatic), "String"),
        Returns(Getter("maxLevelIDC", MaxLevelIdc, kStatic), "String"),
        Returns(Getter("serverString", ServerString, kStatic), "String"),
        Returns(Getter("screenResolutionX", Count<1920>, kStatic), "Number"),
        Returns(Getter("screenResolutionY", Count<1080>, kStatic), "Number"),
        Returns(Getter("screenDPI", Count<72>, kStatic), "Number"),
        Returns(Getter("pixelAspectRatio", PixelAspectRatio, kStatic), "Number"),
        Returns(Getter("isDebugger", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("isEmbeddedInAcrobat", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("avHardwareDisable", Flag<true>, kStatic), "Boolean"),
        Returns(Getter("localFileReadDisable", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasAccessibility", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasAudio", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasAudioEncoder", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasEmbeddedVideo", Flag<true>, kStatic), "Boolean"),
        Returns(Getter("hasIME", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasMP3", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasPrinting", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasScreenBroadcast", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasScreenPlayback", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasStreamingAudio", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasStreamingVideo", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasTLS", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("hasVideoEncoder", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("supports32BitProcesses", Flag<false>, kStatic), "Boolean"),
        Returns(Getter("supports64BitProcesses", Flag<true>, kStatic), "Boolean"),
        Returns(Method("hasMultiChannelAudio", Flag<false>, 1, kStatic), "Boolean"),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
