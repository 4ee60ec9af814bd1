#pragma once
// Helpers for script tests: load a built movie into a runner and read what the scripts
// left in clips' variables, as text.
#include <memory>
#include <string>
#include <vector>

#include "flash/avm1/action_script_machine.h"
#include "flash/avm1/script_state.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/action_reader.h"
#include "flash/movie/movie_loader.h"
#include "support/action_assembler.h"
#include "support/swf_writer.h"

namespace flashtest {

struct RunningMovie {
    std::unique_ptr<flash::Movie> movie;
    std::unique_ptr<flash::MovieRunner> runner;
    flash::StageState state;

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) runner->Tick(state);
    }
};

inline RunningMovie RunMovie(const swftest::MovieBuilder& builder, const flash::MovieLimits& limits = {}) {
    RunningMovie m;
    swftest::Bytes bytes = builder.Build();
    m.movie = flash::LoadMovie(bytes, limits);
    m.runner = std::make_unique<flash::MovieRunner>(*m.movie, flash::NewActionScriptMachine(*m.movie));
    m.state = m.runner->Load();
    return m;
}

// What the movie's scripts traced in its first frames, one "\n"-ended line per trace.
inline std::string Traced(const swftest::MovieBuilder& builder, int frames = 1) {
    swftest::Bytes bytes = builder.Build();
    auto movie = flash::LoadMovie(bytes, {});
    flash::MovieRunner runner(*movie, flash::NewActionScriptMachine(*movie));
    std::string out;
    runner.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flash::StageState state = runner.Load();
    for (int i = 1; i < frames; ++i) runner.Tick(state);
    return out;
}

// The display object at a dotted path below the root ("" is the root), or null.
inline const flash::DisplayObject* Clip(const flash::StageState& state, const std::string& path) {
    const flash::DisplayObject* o = &state.root;
    size_t start = 0;
    while (!path.empty() && start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const flash::DisplayObject* next = nullptr;
        for (const flash::DisplayObject& c : o->children)
            if (c.name == name) next = &c;
        if (!next) return nullptr;
        o = next;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return o;
}

// A clip variable as text: numbers as the player prints them, "undefined" when absent,
// "[object]" for objects, the target path for clips.
inline std::string Var(const flash::StageState& state, const std::string& name, const std::string& clip = "") {
    const flash::DisplayObject* o = Clip(state, clip);
    if (!o) return "<no clip>";
    const flash::ScriptState* script = flash::ScriptStateOf(state);
    const flash::ScriptObject* object = script ? script->heap.Find(o->object) : nullptr;
    if (!object) return "undefined";
    auto it = object->properties.find(name);
    if (it == object->properties.end()) return "undefined";
    const flash::Value& v = it->second.value;
    switch (v.kind) {
    case flash::Value::Undefined: return "undefined";
    case flash::Value::Null: return "null";
    case flash::Value::Boolean: return v.boolean ? "true" : "false";
    case flash::Value::Number: return flash::NumberToString(v.number);
    case flash::Value::String: return v.text;
    case flash::Value::Clip: return v.text;
    case flash::Value::Object: return "[object]";
    }
    return "?";
}

// A movie of one frame running the given actions, with a 100 x 100 px stage.
inline swftest::MovieBuilder OneFrame(const swftest::ActionAssembler& actions, uint8_t version = 6) {
    swftest::MovieBuilder m;
    m.version = version;
    m.frame = {0, 2000, 0, 2000};
    m.Add(swftest::DoAction(actions)).Add(swftest::ShowFrame());
    return m;
}

// An argument of a call a test script makes: a value, or (V) the value of a variable.
struct Arg {
    template <typename T>
    Arg(T v) : value(swftest::PushItem(v)) {}
    swftest::PushItem value;
    bool variable = false;
};
inline Arg V(const char* name) {
    Arg a(name);
    a.variable = true;
    return a;
}

// Pushes args last to first, as a call takes them.
inline void PushArgs(swftest::ActionAssembler& a, const std::vector<Arg>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        a.Push({it->value});
        if (it->variable) a.Op(flash::op::GetVariable);
    }
}

// target.method(args...), its answer dropped.
inline swftest::ActionAssembler& CallOn(swftest::ActionAssembler& a, const char* target, const char* method,
                                        const std::vector<Arg>& args = {}) {
    PushArgs(a, args);
    a.Push({int(args.size()), target}).Op(flash::op::GetVariable).Push({method}).Op(flash::op::CallMethod);
    return a.Op(flash::op::Pop);
}

// new flash.<package>.<cls>(args...), or new <cls>(args...) without a package, left on the stack.
inline swftest::ActionAssembler& New(swftest::ActionAssembler& a, const char* package, const char* cls,
                                     const std::vector<Arg>& args = {}) {
    PushArgs(a, args);
    if (!package) return a.Push({int(args.size()), cls}).Op(flash::op::NewObject);
    a.Push({int(args.size()), "flash"}).Op(flash::op::GetVariable).Push({package}).Op(flash::op::GetMember);
    return a.Push({cls}).Op(flash::op::NewMethod);
}

// name = new flash.<package>.<cls>(args...) (or new <cls>(args...)).
inline swftest::ActionAssembler& Let(swftest::ActionAssembler& a, const char* name, const char* package,
                                     const char* cls, const std::vector<Arg>& args = {}) {
    a.Push({name});
    return New(a, package, cls, args).Op(flash::op::SetVariable);
}

// name = target.method(args...).
inline swftest::ActionAssembler& Keep(swftest::ActionAssembler& a, const char* name, const char* target,
                                      const char* method, const std::vector<Arg>& args = {}) {
    a.Push({name});
    PushArgs(a, args);
    a.Push({int(args.size()), target}).Op(flash::op::GetVariable).Push({method}).Op(flash::op::CallMethod);
    return a.Op(flash::op::SetVariable);
}

}  // namespace flashtest
