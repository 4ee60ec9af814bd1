#pragma once
// The stack machine that runs action records over the display model: frame scripts,
// clip events and functions, with the scope chain, registers, constant pools, objects
// and the movie clips' timelines. Every run is bounded: instructions per frame, call
// depth, stack size, heap objects, string and array sizes. A script that breaks a limit
// or goes wrong ends quietly; the movie plays on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flash/avm1/script_state.h"
#include "flash/display/script_machine.h"
#include "flash/display/timeline_executor.h"
#include "flash/movie/movie.h"

namespace flash {

class ActionInterpreter;

// The text field definition an object shows: its own, or the movie's; null for others.
const EditTextCharacter* TextFieldOf(const Movie& movie, const DisplayObject& object);

// What a function of the player's own receives.
struct NativeCall {
    Value self;  // this; the new object when called with new
    std::vector<Value> args;
    bool construct = false;
    bool refused = false;  // a constructor that failed: new gives undefined
    const Value& Arg(size_t i) const;
    size_t Count() const { return args.size(); }
};

// Ends the current script: a limit was reached or the stage it works on is gone.
struct ScriptAbort {
    bool budgetSpent = false;
};
// A value thrown by a script's throw, caught by its try blocks.
struct ScriptThrow {
    Value value;
};

class ActionInterpreter {
public:
    ActionInterpreter(const Movie& movie, StageState& state, ScriptState& script, TimelineExecutor& timeline,
                      ScriptQueue& queue);

    // Where the Trace action prints; null drops its output.
    void SetTraceSink(const TraceSink* sink) { trace_ = sink; }
    // What the Trace action does with a value.
    void Print(const Value& v);
    // A new frame's worth of instructions.
    void ResetBudget();
    bool BudgetSpent() const { return budget_ == 0; }
    // Work of the player's own functions (pixels of bitmaps) charged to the frame's budget;
    // raises ScriptAbort when it does not last.
    void SpendWork(uint64_t instructions);
    // Frame actions or a clip event in a clip (this = the clip).
    void RunInClip(const ActionProgram& program, const Value& clip);
    // A value a script threw that no try caught: the reference player's debug log says so.
    void Uncaught(const Value& thrown);
    // Calls a function value; undefined when it is not one. Script errors end the call quietly.
    // home: the prototype the function was found on, where super starts looking.
    Value Call(const Value& function, const Value& self, std::vector<Value> args, ObjectId home = 0);
    Value CallMethod(const Value& object, const std::string& name, std::vector<Value> args);
    // new: a script constructor or one of the player's.
    Value Construct(const Value& constructor, std::vector<Value> args);

    // --- Services for the player's functions ---
    const Movie& movie() const { return movie_; }
    StageState& state() { return state_; }
    ScriptState& script() { return script_; }
    TimelineExecutor& timeline() { return timeline_; }
    ScriptQueue& queue() { return queue_; }
    int Version() const { return movie_.Version(); }
    const ScriptLimits& Limits() const { return movie_.limits.script; }

    ScriptObject& Object(ObjectId id);  // raises ScriptAbort for a dead id
    ScriptObject* FindObject(const Value& v);
    // A new object; raises ScriptAbort when the heap is full.
    ObjectId NewObject(ObjectKind kind, ObjectId proto);
    ObjectId NewArray(std::vector<Value> elements);
    ObjectId NewNative(NativeFunction fn, ObjectId holder = 0, const std::string& name = {});
    // The prototype property of a constructor (made on first use for script functions).
    ObjectId PrototypeOf(ObjectId constructor);

    Value Get(const Value& object, const std::string& name);
    // A member of an object and its prototypes, getters called on self.
    Value GetMemberOf(ObjectId id, const std::string& name, const Value& self, bool& found) {
        return GetObjectMember(id, name, self, found);
    }
    // The object along id's prototypes that holds name itself; 0 when none does.
    ObjectId HolderOf(ObjectId id, const std::string& name);
    int AccessorDepthLimit() const;
    bool WatcherAtLimit(ObjectId id, const std::string& name);
    void Set(const Value& object, const std::string& name, const Value& value);
    bool Has(const Value& object, const std::string& name);
    bool Delete(const Value& object, const std::string& name);
    // Own enumerable names (clips: variables and named children).
    std::vector<std::string> Keys(const Value& object);
    bool InstanceOf(const Value& object, const Value& constructor);

    std::string ToString(const Value& v);
    double ToNumber(const Value& v);
    bool ToBoolean(const Value& v);
    Value ToPrimitive(const Value& v, bool preferString = false);
    Value ToObject(const Value& v);
    // Whether _global still holds the player's own String, Number or Boolean (for v's type)
    // with its own prototype, so that v's members are those of that prototype.
    bool PrimitiveClassIntact(const Value& v);
    std::string TypeOf(const Value& v);
    bool LooseEquals(const Value& a, const Value& b);
    bool StrictEquals(const Value& a, const Value& b);
    // a < b: true, false, or undefined (NaN).
    Value LessThan(const Value& a, const Value& b);
    // A string value, refused beyond the string limit.
    Value MakeString(std::string s);

    // Movie clips.
    // Of several clips with the same name the one with serial (0: the first).
    DisplayObject* FindClip(const std::string& path, uint32_t serial = 0);
    DisplayObject* FindClip(const Value& v);
    // A target given as a string ("/a/b", "../c", "_root.d", "e") or a clip value, from base.
    std::optional<std::string> ResolveTarget(const std::string& base, const Value& target);
    std::string ParentPath(const std::string& path) const;
    // The level a name such as "_level0" or "_flash1" stands for; none for other names.
    std::optional<int32_t> LevelNamed(const std::string& name) const;
    // A named shape, static text or picture: scripts reach its clip by its name.
    bool StandsForItsParent(const DisplayObject& child) const;
    // "/a/b" of the slash syntax; "/" for the root.
    std::string SlashPath(const std::string& path) const;
    ObjectId ClipObject(const Value& clip);  // made on first use; 0 when the clip is gone
    // The prototype an object of the stage starts with: a field's, a button's or a clip's.
    ObjectId StageProto(const DisplayObject& d) const;
    // A jump of clip's timeline to a frame number (from 1), a label or "target:frame".
    void GotoClip(const Value& clip, const Value& frame, bool play);
    // A clip built by the class registered for its linkage name: its prototype, then the
    // constructor called on it.
    void ConstructClip(const Value& clip, const std::string& linkage);
    // Variables as a script in clip reads and writes them (paths like "a.b" or "/c:d" too).
    Value ReadVariable(const Value& clip, const std::string& name);
    void WriteVariable(const Value& clip, const std::string& name, const Value& value);
    // A text field showing its variable: the variable's value as its text, or, while the
    // variable does not exist, the field's text as the variable's first value.
    // newOnly: only a variable that does not exist yet is given the field's text.
    void ShowVariable(const Value& field, const Value& parent, const std::string& variable, bool newOnly = false);
    double NextRandom();  // 0 <= x < 1 from the seeded generator
    // A text field's own members (text, scroll, border, ...); false when clip is no field or
    // the name is none of them.
    bool GetTextFieldMember(const Value& clip, const std::string& name, Value& out);
    bool SetTextFieldMember(const Value& clip, const std::string& name, const Value& value);

private:
    struct Activation;
    void Run(Activation& a, uint32_t begin, uint32_t end);
    void Step(Activation& a, const ActionRecord& r);
    void EndIfClipGone(Activation& a);
    Value RunNative(NativeFunction native, NativeCall& call);
    Value CallScript(ObjectId function, const Value& self, std::vector<Value>& args, ObjectId home);
    void Spend();

    Value Pop();
    void Push(Value v);
    std::vector<Value> PopArgs();
    // The two operands of a binary operator as numbers, the left one converted first
    // unless rightFirst.
    std::pair<double, double> PopNumbers(bool rightFirst = false);

    Value GetVariable(Activation& a, const std::string& name);
    void SetVariable(Activation& a, const std::string& name, const Value& value);
    void DefineLocal(Activation& a, const std::string& name, const Value& value);
    bool DeleteVariable(Activation& a, const std::string& name);
    Value LookupScopes(Activation& a, const std::string& name, bool& found);
    // A variable of a clip as GetVariable reads it.
    Value ClipVariable(const Value& clip, const std::string& name, bool& found);
    // What a target path leads to when its steps may be variables holding objects; undefined
    // when a step is missing or holds no object.
    Value ObjectAtPath(const std::string& base, const std::string& path);
    // A target taken off the stage while code runs gives way, for variables and frame
    // calls, to the clip the code runs for, or to the root once that is gone too. True
    // when the target moved.
    bool KeepTargetLive(Activation& a);
    const std::string* Constant(Activation& a, uint32_t index);

    // propertyOnly: a property's name reads the property even where a child has that name.
    Value GetClipMember(const Value& clip, const std::string& name, bool& found, bool propertyOnly = false);
    bool SetClipMember(const Value& clip, const std::string& name, const Value& value);
    bool GetDisplayMember(const DisplayObject& d, const std::string& name, Value& out);
    bool SetDisplayMember(const Value& clip, const std::string& name, const Value& value);
    bool ResizeTextField(const Value& clip, bool width, double pixels);
    Value GetObjectMember(ObjectId id, const std::string& name, const Value& self, bool& found);
    void SetObjectMember(ObjectId id, const std::string& name, const Value& value, const Value& self);
    // __proto__, its case ignored where names ignore case.
    bool IsProtoName(const std::string& name) const;
    // __proto__ set to a value: an object links the chain, anything else is only kept.
    void SetProtoLink(ScriptObject& o, const Value& value);
    // The same past the object's watchers.
    void StoreMember(ObjectId id, const std::string& name, const Value& value, const Value& self);

    void GotoFrameNumber(Activation& a, int64_t frame, bool play);
    void GotoLabel(Activation& a, const std::string& label, bool play);
    void CallFrame(Activation& a, const Value& frame);
    void EndIfOwnClipGone(Activation& a);
    void BindTarget(Activation& a, const std::string& path);
    // "_root.mc.4": a frame named after a dotted path to a clip, when the path leads to one.
    std::optional<std::pair<std::string, std::string>> DottedFrame(const std::string& base, const std::string& frame);
    // GetURL's "FSCommand:" urls go to the host; of those, quit ends the movie.
    void NoteHostCommand(const std::string& url);
    Value GetPropertyByIndex(const Value& target, int index, Activation& a);
    void SetPropertyByIndex(const Value& target, int index, const Value& value, Activation& a);

    const Movie& movie_;
    StageState& state_;
    ScriptState& script_;
    TimelineExecutor& timeline_;
    ScriptQueue& queue_;
    std::vector<Value> stack_;
    uint64_t budget_ = 0;
    const TraceSink* trace_ = nullptr;
    const bool swf4_;  // the first scripting version's rules for variables
    int depth_ = 0;
    int maxDepth_ = 0;  // nested calls allowed
    ObjectId running_ = 0;  // the script function running now
    // A value thrown while an object was turned into text: the action finishes with the
    // object's type as its text and then throws it.
    bool pendingThrow_ = false;
    Value pending_;
};

}  // namespace flash
