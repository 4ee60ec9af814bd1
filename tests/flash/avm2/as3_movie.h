#pragma once
// A movie with an ActionScript 3 document class assembled in the test, and a player run
// that collects what it traces.
#include <functional>
#include <string>
#include <vector>

#include "flash/avm2/abc/opcodes.h"
#include "flash/player_test_util.h"
#include "support/abc_assembler.h"

namespace as3test {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Code;
using namespace swftest;

constexpr RGBA kRed{255, 0, 0, 255};

// A document class Main extends MovieClip: its constructor runs ctor after super(), its
// instance methods are added with Method(); the movie links it as symbol 0.
struct As3Movie {
    AbcBuilder b;
    uint32_t main, movieClip, trace;
    uint32_t base;  // Main's base class, MovieClip unless a test picks another
    uint8_t version = 10;
    Code ctor;
    Code statics;  // Main's static initializer
    std::vector<abctest::Trait> traits;

    As3Movie() {
        main = b.QName("Main");
        movieClip = b.QName("MovieClip", b.PackageNs("flash.display"));
        trace = b.QName("trace");
        base = movieClip;
    }
    // trace(<what pushes one value>) into code.
    void Trace(Code& c, const std::function<void(Code&)>& value) {
        c.Op(kFindPropStrict, trace);
        value(c);
        c.Op(kCallPropVoid, trace, 1);
    }
    void TraceString(Code& c, const std::string& s) {
        Trace(c, [&](Code& x) { x.Op(kPushString, b.String(s)); });
    }
    // An instance method of Main taking params arguments; body starts with this as scope.
    uint32_t Method(const std::string& name, const Code& body, uint32_t params = 0) {
        AbcBuilder::MethodSpec spec;
        spec.params.assign(params, 0);
        uint32_t m = b.Method(spec);
        Code c;
        c.Op(kGetLocal0).Op(kPushScope).Raw(body.Build()).Op(kReturnVoid);
        b.Body(m, c, 8, params + 4, 0, 4);
        uint32_t qname = b.QName(name);
        traits.push_back({qname, 1, 0, 0, 0, m});
        return qname;
    }
    // A public var of Main, as the authoring tool declares one per named timeline child.
    uint32_t Var(const std::string& name) {
        uint32_t qname = b.QName(name);
        traits.push_back({qname, 0, 0, 0, 0, 0});
        return qname;
    }
    Bytes Abc() {
        uint32_t iinit = b.Method();
        Code i;
        i.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0).Raw(ctor.Build()).Op(kReturnVoid);
        b.Body(iinit, i, 64, 4, 0, 4);  // room for literal arrays
        uint32_t cinit = b.Method();
        b.Body(cinit, Code().Raw(statics.Build()).Op(kReturnVoid), 8, 4, 0, 1);
        AbcBuilder::ClassSpec cs;
        cs.name = main;
        cs.superName = base;
        cs.flags = 0x01;
        cs.iinit = iinit;
        cs.cinit = cinit;
        cs.instanceTraits = traits;
        uint32_t index = b.Class(cs);
        uint32_t init = b.Method();
        Code s;
        s.Op(kGetLocal0).Op(kPushScope).Op(kGetScopeObject, 0).Op(kGetLex, base).Op(kNewClass, index);
        s.Op(kInitProperty, main).Op(kReturnVoid);
        b.Body(init, s, 4, 1, 0, 2);
        b.Script(init, {{main, 4, 0, 1, 0, index}});
        return b.Build();
    }
    // The movie: the timeline tags of frame 1, then empty frames.
    MovieBuilder Movie(const std::vector<Tag>& frame1, int frames) {
        MovieBuilder m;
        m.version = version;
        m.frame = {0, 4000, 0, 2000};
        m.Add(abctest::FileAttributesTag(true));
        for (const Tag& t : frame1) m.Add(t);
        m.Add(abctest::DoAbcTag(Abc(), "frame1", 1)).Add(abctest::SymbolClassTag({{0, "Main"}})).Add(ShowFrame());
        for (int f = 1; f < frames; ++f) m.Add(ShowFrame());
        return m;
    }
};

inline std::string Play(const MovieBuilder& movie, int frames) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flashtest::Load(player, dir, movie);
    for (int i = 1; i < frames; ++i) player.AdvanceFrame();
    return out;
}

// A player that has loaded the movie, with a 200 x 100 view, and what the movie traced so far.
struct LoadedMovie {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;

    explicit LoadedMovie(const MovieBuilder& movie) {
        player.SetTraceSink([this](const std::string& line) { out += line + "\n"; });
        flashtest::Load(player, dir, movie);
        player.SetSize(200, 100);
    }
    LoadedMovie(const LoadedMovie&) = delete;
    LoadedMovie& operator=(const LoadedMovie&) = delete;
};

// new <pkg>::<name>(<pushed arguments>) left on the stack.
inline void New(As3Movie& a, Code& c, const char* pkg, const char* name, const std::vector<int8_t>& args) {
    uint32_t cls = a.b.QName(name, a.b.PackageNs(pkg));
    c.Op(kFindPropStrict, cls);
    for (int8_t v : args) c.PushByte(v);
    c.Op(kConstructProp, cls, static_cast<uint32_t>(args.size()));
}

}  // namespace as3test
