// One action record at a time: the stack machine's instructions.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "flash/avm1/script_activation.h"
#include "flash/avm1/script_builtins.h"
#include "flash/avm1/script_input.h"

namespace flash {

// The last frame (from 0) the reference player ever counts as loaded.
constexpr uint32_t kMostFrames = 16000;
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Names a variable lookup answers before any scope.
bool IsSpecialVariable(const std::string& name) {
    for (const char* special : {"this", "_root", "_level0", "_global", "arguments", "super"})
        if (SameName(name, special, true)) return true;
    return false;
}

}  // namespace

const std::string* ActionInterpreter::Constant(Activation& a, uint32_t index) {
    if (a.poolRecord < 0 || static_cast<size_t>(a.poolRecord) >= a.block->records.size()) return nullptr;
    const auto& pool = a.block->records[a.poolRecord].strings;
    return index < pool.size() ? &pool[index] : nullptr;
}

void ActionInterpreter::Step(Activation& a, const ActionRecord& r) {
    const int version = Version();
    // Comparisons and logic give booleans in every version; SWF 4 prints them as 1 and 0.
    auto truth = [](bool b) { return Value::Bool(b); };
    switch (r.code) {
    case op::End: a.done = true; break;

    // Timeline control of the current target.
    case op::Play:
    case op::Stop:
        if (DisplayObject* clip = FindClip(a.TargetClip())) clip->playing = r.code == op::Play;
        break;
    case op::NextFrame:
    case op::PreviousFrame:
        if (DisplayObject* clip = FindClip(a.TargetClip())) {
            int64_t frame = int64_t(clip->frame) + (r.code == op::NextFrame ? 1 : -1);
            if (frame >= 0) GotoFrameNumber(a, frame, false);
        }
        break;
    case op::GotoFrame: GotoFrameNumber(a, r.number, false); break;
    case op::GotoLabel: GotoLabel(a, r.text, false); break;
    case op::GotoFrame2: {
        Value frame = Pop();
        bool play = r.number & 1;
        uint32_t bias = r.number >> 8;
        // A String object jumps by its own text, any other object by its toString.
        if (ScriptObject* o = frame.kind == Value::Object ? FindObject(frame) : nullptr;
            o && o->kind == ObjectKind::String)
            frame = o->primitive;
        else if (frame.kind == Value::Object)
            frame = MakeString(ToString(frame));
        if (frame.kind == Value::String) {
            GotoClip(a.TargetClip(), frame, play);
        } else {
            double n = ToNumber(frame);
            if (std::isfinite(n) && n != std::trunc(n)) {
                GotoLabel(a, NumberToString(n), play);  // a fraction names only a label written so
            } else if (std::isfinite(n)) {
                // Frames count from 1: 0 and below name no frame.
                int64_t index = static_cast<int64_t>(std::clamp(n, -1.0, 4294967295.0)) - 1 + bias;
                if (index >= 0) GotoFrameNumber(a, index, play);
            }
        }
        break;
    }
    case op::SetTarget: {
        if (r.text.empty()) {
            a.target = a.origin;
        } else if (!FindClip(a.TargetClip())) {
            // From a clip taken off the stage no path leads anywhere: the target stays dead.
        } else if (auto path = ResolveTarget(a.target, Value::Str(r.text))) {
            BindTarget(a, *path);
        } else {
            BindTarget(a, "_level0");  // no such clip: the reference player falls back to the root
        }
        if (!a.isFunction && !a.scope.empty()) a.scope[0] = a.TargetClip();
        break;
    }
    case op::SetTarget2: {
        Value target = Pop();
        std::string s = target.kind == Value::Clip ? target.text : ToString(target);
        if (target.kind != Value::Clip && s.empty()) {
            a.target = a.origin;
        } else if (target.kind != Value::Clip && !FindClip(a.TargetClip())) {
        } else if (auto path = ResolveTarget(a.target, target.kind == Value::Clip ? target : Value::Str(s))) {
            BindTarget(a, *path);
        } else {
            BindTarget(a, "_level0");
        }
        if (!a.isFunction && !a.scope.empty()) a.scope[0] = a.TargetClip();
        break;
    }
    case op::WaitForFrame:
    case op::WaitForFrame2: {
        // The movie is read whole, so every frame a timeline can have is loaded: only
        // numbers past the 16000 frames the reference player counts skip the records.
        bool loaded = true;
        if (r.code == op::WaitForFrame) {
            loaded = r.target <= kMostFrames;
        } else if (Value frame = Pop(); frame.kind == Value::Object) {
            ToString(frame);  // an object names its frame by its text, which no count limits
        } else if (frame.kind == Value::Number && frame.number == std::trunc(frame.number)) {
            // Frames count from 1 here, wrapping to 32 bits as goto does.
            int32_t index = static_cast<int32_t>(static_cast<uint32_t>(ToInt32(frame.number)) - 1u);
            loaded = index <= static_cast<int32_t>(kMostFrames);
        }
        if (!loaded) a.pc += r.number;
        break;
    }
    case op::ToggleQuality:
    case op::StopSounds: break;
    // Nothing a movie names is ever fetched; only the host command quit is heard.
    case op::GetURL: NoteHostCommand(r.text); break;
    case op::GetURL2: {
        // Objects are read as text, the target first.
        Value target = Pop();
        if (target.kind == Value::Object) ToString(target);
        Value url = Pop();
        if (url.kind == Value::Object) url = MakeString(ToString(url));
        if (url.kind == Value::String) NoteHostCommand(url.text);
        break;
    }
    case op::Call: {
        // An object names its frame by its text.
        Value frame = Pop();
        if (frame.kind == Value::Object) frame = MakeString(ToString(frame));
        CallFrame(a, frame);
        EndIfOwnClipGone(a);
        break;
    }

    // Stack and registers.
    case op::Push:
        for (const PushValue& v : r.values) {
            switch (v.kind) {
            case PushValue::String: Push(MakeString(v.text)); break;
            case PushValue::Number: Push(Value::Num(v.number)); break;
            case PushValue::Null: Push(Value::NullValue()); break;
            case PushValue::Undefined: Push(Value{}); break;
            case PushValue::Register:
                Push(v.index < a.registers.size() ? a.registers[v.index] : Value{});
                break;
            case PushValue::Boolean: Push(Value::Bool(v.number != 0)); break;
            case PushValue::Constant: {
                const std::string* s = Constant(a, v.index);
                Push(s ? Value::Str(*s) : Value{});
                break;
            }
            }
        }
        break;
    case op::Pop: Pop(); break;
    case op::PushDuplicate: {
        Value v = stack_.empty() ? Value{} : stack_.back();
        Push(std::move(v));
        break;
    }
    case op::StackSwap: {
        Value b = Pop();
        Value c = Pop();
        Push(std::move(b));
        Push(std::move(c));
        break;
    }
    case op::StoreRegister:
        if (r.number < a.registers.size()) a.registers[r.number] = stack_.empty() ? Value{} : stack_.back();
        break;
    case op::ConstantPool: a.poolRecord = static_cast<int32_t>(a.pc - 1); break;

    // Arithmetic.
    case op::Add: {
        auto [c, b] = PopNumbers();
        Push(Value::Num(c + b));
        break;
    }
    case op::Subtract:
    case op::Multiply:
    case op::Divide:
    case op::Modulo: {
        // The reference player converts the right operand first for these two only.
        auto [c, b] = PopNumbers(r.code == op::Subtract || r.code == op::Divide);
        double v = r.code == op::Subtract ? c - b
                 : r.code == op::Multiply ? c * b
                 : r.code == op::Divide   ? (b == 0 && version < 5 ? kNaN : c / b)
                                          : std::fmod(c, b);
        if (r.code == op::Divide && b == 0 && version < 5) Push(Value::Str("#ERROR#"));
        else Push(Value::Num(v));
        break;
    }
    case op::Add2: {
        Value right = Pop(), left = Pop();
        // The right operand is converted first. A clip is no string here: clip + 1 adds
        // numbers. An object whose valueOf gave an object is converted again from itself.
        Value b = right.kind == Value::Clip ? right : ToPrimitive(right);
        Value c = left.kind == Value::Clip ? left : ToPrimitive(left);
        if (b.kind == Value::String || c.kind == Value::String)
            Push(MakeString(ToString(c.kind == Value::Object ? left : c) + ToString(b.kind == Value::Object ? right : b)));
        else
            Push(Value::Num(ToNumber(c.kind == Value::Object ? left : c) + ToNumber(b.kind == Value::Object ? right : b)));
        break;
    }
    case op::Increment: Push(Value::Num(ToNumber(Pop()) + 1)); break;
    case op::Decrement: Push(Value::Num(ToNumber(Pop()) - 1)); break;
    case op::ToInteger: Push(Value::Num(ToInt32(ToNumber(Pop())))); break;
    case op::ToNumber: Push(Value::Num(ToNumber(Pop()))); break;
    case op::ToString: Push(MakeString(ToString(Pop()))); break;
    case op::BitAnd:
    case op::BitOr:
    case op::BitXor:
    case op::BitLShift:
    case op::BitRShift:
    case op::BitURShift: {
        auto [left, right] = PopNumbers();
        int32_t c = ToInt32(left), b = ToInt32(right);
        double v = 0;
        switch (r.code) {
        case op::BitAnd: v = c & b; break;
        case op::BitOr: v = c | b; break;
        case op::BitXor: v = c ^ b; break;
        case op::BitLShift: v = static_cast<int32_t>(static_cast<uint32_t>(c) << (b & 31)); break;
        case op::BitRShift: v = c >> (b & 31); break;
        // Up to SWF 8 the unsigned shift's result is read back as a signed number.
        default:
            v = static_cast<uint32_t>(c) >> (b & 31);
            if (version <= 8) v = static_cast<int32_t>(static_cast<uint32_t>(v));
            break;
        }
        Push(Value::Num(v));
        break;
    }

    // Comparison and logic.
    case op::Equals: {
        // The reference converts the right operand first here.
        double b = ToNumber(Pop()), c = ToNumber(Pop());
        Push(truth(c == b));
        break;
    }
    case op::Less: {
        auto [c, b] = PopNumbers();
        Push(truth(c < b));
        break;
    }
    case op::Equals2: {
        Value b = Pop(), c = Pop();
        Push(Value::Bool(LooseEquals(c, b)));
        break;
    }
    case op::StrictEquals: {
        Value b = Pop(), c = Pop();
        Push(Value::Bool(StrictEquals(c, b)));
        break;
    }
    case op::Less2: {
        Value b = Pop(), c = Pop();
        Push(LessThan(c, b));
        break;
    }
    case op::Greater: {
        Value b = Pop(), c = Pop();
        Push(LessThan(b, c));
        break;
    }
    case op::And: {
        bool b = ToBoolean(Pop()), c = ToBoolean(Pop());
        Push(truth(b && c));
        break;
    }
    case op::Or: {
        bool b = ToBoolean(Pop()), c = ToBoolean(Pop());
        Push(truth(b || c));
        break;
    }
    case op::Not: Push(truth(!ToBoolean(Pop()))); break;

    // Strings.
    case op::StringEquals:
    case op::StringLess:
    case op::StringGreater: {
        // The right operand is converted first.
        std::string b = ToString(Pop());
        std::string c = ToString(Pop());
        bool v = r.code == op::StringEquals ? c == b : r.code == op::StringLess ? c < b : c > b;
        Push(truth(v));
        break;
    }
    case op::StringAdd: {
        // The right operand is converted first.
        std::string b = ToString(Pop());
        std::string c = ToString(Pop());
        Push(MakeString(c + b));
        break;
    }
    // From SWF 6 text is counted, cut and coded in UTF-16 units, as the player holds it;
    // the first scripting versions count characters.
    case op::StringLength:
    case op::MBStringLength: {
        std::string text = ToString(Pop());
        size_t n = version >= 6 ? script_support::Utf8ToUtf16(text).size() : DecodeUtf8(text).size();
        Push(Value::Num(static_cast<double>(n)));
        break;
    }
    case op::StringExtract:
    case op::MBStringExtract: {
        double count = ToNumber(Pop()), index = ToNumber(Pop());
        std::string text = ToString(Pop());
        if (version >= 6) {
            // 1-based; both numbers wrap to 32 bits; a negative count takes the rest.
            std::u16string s = script_support::Utf8ToUtf16(text);
            int64_t from = std::max<int64_t>(int64_t(ToInt32(index)) - 1, 0);
            int64_t n = ToInt32(count);
            if (n < 0) n = int64_t(s.size());
            std::u16string out = from < int64_t(s.size()) ? s.substr(size_t(from), size_t(n)) : std::u16string();
            Push(MakeString(script_support::Utf16ToUtf8(out)));
            break;
        }
        std::u32string s = DecodeUtf8(text);
        // 1-based index; out of range parts give an empty string.
        // Numbers are brought into range before they become indices.
        int64_t from = std::isfinite(index) ? int64_t(std::clamp(index - 1, 0.0, 4294967295.0)) : 0;
        int64_t n = std::isfinite(count) ? int64_t(std::clamp(count, -1.0, 4294967295.0)) : 0;
        if (n < 0) n = int64_t(s.size());
        std::u32string out = from < int64_t(s.size()) ? s.substr(size_t(from), size_t(n)) : std::u32string();
        Push(Value::Str(EncodeUtf8(out)));
        break;
    }
    case op::CharToAscii:
    case op::MBCharToAscii: {
        std::string text = ToString(Pop());
        if (version >= 6) {
            // The first unit; half of a pair reads as the replacement character.
            std::u16string s = script_support::Utf8ToUtf16(text);
            if (s.empty()) Push(Value::Num(kNaN));
            else Push(Value::Num(s[0] >= 0xD800 && s[0] < 0xE000 ? 0xFFFD : s[0]));
            break;
        }
        std::u32string s = DecodeUtf8(text);
        Push(s.empty() ? Value::Num(kNaN) : Value::Num(s[0]));
        break;
    }
    case op::AsciiToChar:
    case op::MBAsciiToChar: {
        double code = ToNumber(Pop());
        std::string out;
        if (version >= 6) {
            // One unit: the code wraps to 16 bits, 0 gives nothing, a surrogate the
            // replacement character.
            uint16_t unit = static_cast<uint16_t>(static_cast<uint32_t>(ToInt32(code)));
            if (unit) AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        } else if (std::isfinite(code) && code > 0 && code < 0x110000) {
            AppendUtf8(out, static_cast<char32_t>(code));
        }
        Push(Value::Str(out));
        break;
    }

    // Control flow.
    case op::Jump: a.pc = r.target; break;
    case op::If:
        if (ToBoolean(Pop())) a.pc = r.target;
        break;
    case op::Return:
        a.result = Pop();
        a.done = true;
        break;
    case op::Throw: throw ScriptThrow{Pop()};
    case op::With: {
        Value object = ToObject(Pop());
        uint32_t begin = a.pc, end = r.target;
        if (!object.IsObjectLike()) {
            a.pc = end;  // with over nothing skips its block
            break;
        }
        a.scope.push_back(object);
        size_t depth = a.scope.size();
        Run(a, begin, end);
        a.scope.resize(depth - 1);
        break;
    }
    case op::Try: {
        const TryHeader& t = *r.tryBlock;
        uint32_t begin = a.pc;
        try {
            try {
                Run(a, begin, t.catchBegin);
            } catch (const ScriptThrow& thrown) {
                if (!t.hasCatch) throw;
                a.done = false;
                if (t.catchInRegister) {
                    if (t.catchRegister < a.registers.size()) a.registers[t.catchRegister] = thrown.value;
                } else {
                    DefineLocal(a, t.catchName, thrown.value);
                }
                Run(a, t.catchBegin, t.finallyBegin);
            }
        } catch (const ScriptThrow&) {
            // What the try or catch block lets out passes on once the finally block has run,
            // unless that block returns.
            if (!t.hasFinally) throw;
            a.done = false;
            Run(a, t.finallyBegin, t.end);
            if (!a.done) throw;
            break;
        }
        uint32_t resume = a.pc;
        bool done = a.done;
        Value result = a.result;
        if (t.hasFinally) {
            a.done = false;
            Run(a, t.finallyBegin, t.end);
            if (!a.done) {
                a.done = done;
                a.result = result;
            }
        }
        // Leaving the try normally continues after the whole statement.
        if (!a.done) a.pc = (resume >= t.catchBegin && resume <= t.end) ? t.end : resume;
        break;
    }

    // Variables.
    case op::GetVariable: {
        std::string name = ToString(Pop());
        Push(GetVariable(a, name));
        break;
    }
    case op::SetVariable: {
        Value value = Pop();
        SetVariable(a, ToString(Pop()), value);
        break;
    }
    case op::DefineLocal: {
        Value value = Pop();
        DefineLocal(a, ToString(Pop()), value);
        break;
    }
    case op::DefineLocal2: {
        std::string name = ToString(Pop());
        if (a.locals) {
            auto& props = Object(a.locals).properties;
            if (!props.count(name)) props[name].value = Value{};
        } else {
            bool found = false;
            LookupScopes(a, name, found);
            if (!found) DefineLocal(a, name, Value{});
        }
        break;
    }
    case op::Delete: {
        std::string name = ToString(Pop());
        Value object = Pop();
        Push(Value::Bool(Delete(object, name)));
        break;
    }
    case op::Delete2: Push(Value::Bool(DeleteVariable(a, ToString(Pop())))); break;

    // Objects and calls.
    case op::GetMember: {
        Value name = Pop();
        Value object = Pop();
        Push(Get(object, ToString(name)));
        break;
    }
    case op::SetMember: {
        Value value = Pop();
        std::string name = ToString(Pop());
        Value object = Pop();
        // An object takes no member without a name.
        if (!name.empty() || object.kind != Value::Object) Set(object, name, value);
        break;
    }
    case op::CallFunction: {
        std::string name = ToString(Pop());
        std::vector<Value> args = PopArgs();
        // A plain call runs with the timeline as this (the one tellTarget moved timeline
        // code to); a function found on a clip that with put in scope runs on that clip,
        // and one found among a function's own variables (a function defined inside
        // another) runs with those variables.
        Value self = a.isFunction ? a.originClip : a.TargetClip();
        Value f;
        bool found = false;
        bool withClip = false;
        for (size_t i = 1; i < a.scope.size() && !withClip; ++i) withClip = a.scope[i].kind == Value::Clip;
        if (withClip && name.find_first_of(":/.") == std::string::npos && !IsSpecialVariable(name))
            for (size_t i = a.scope.size(); i-- > 1 && !found;) {
                const Value entry = a.scope[i];
                if (entry.kind == Value::Clip) {
                    f = GetClipMember(entry, name, found);
                    if (found) self = entry;
                } else if (entry.kind == Value::Object) {
                    f = GetObjectMember(entry.object, name, entry, found);
                }
            }
        if (!found) {
            f = GetVariable(a, name);
            // A function named by a path runs on what the path leads to.
            if (size_t split = name.find(':') != std::string::npos ? name.rfind(':') : name.rfind('.');
                split != std::string::npos && split > 0 && split + 1 < name.size() && FindObject(f)) {
                std::string prefix = name.substr(0, split);
                Value holder;
                if (name[split] == ':') {
                    if (auto path = ResolveTarget(a.target, Value::Str(prefix))) holder = Value::ClipAt(*path);
                } else {
                    holder = GetVariable(a, prefix);
                }
                if (holder.IsObjectLike()) self = holder;
            } else if (a.isFunction && name.find_first_of(":/.") == std::string::npos) {
                for (size_t i = a.scope.size(); i-- > 0;) {
                    const ScriptObject* o = a.scope[i].kind == Value::Object ? FindObject(a.scope[i]) : nullptr;
                    if (!o) break;
                    if (!o->properties.count(name)) continue;
                    if (o->kind == ObjectKind::Plain && o->proto == 0 && a.scope[i].object != script_.global)
                        self = a.scope[i];
                    break;
                }
            }
        }
        Push(Call(f, self, std::move(args)));
        EndIfClipGone(a);
        break;
    }
    case op::CallMethod: {
        Value name = Pop();
        Value object = Pop();
        std::vector<Value> args = PopArgs();
        std::string method = name.IsUndefined() ? std::string() : ToString(name);
        if (method.empty()) {
            // A primitive called is first wrapped, as any value whose member is asked.
            Value called = object.IsObjectLike() || object.IsNullish() ? object : ToObject(object);
            Push(Call(called, Value{}, std::move(args)));
            EndIfClipGone(a);
            break;
        }
        // Methods run on this; through super, on the this of the method calling.
        ScriptObject* o = FindObject(object);
        Value self = o && o->kind == ObjectKind::Super ? o->primitive : object;
        ObjectId start = o ? (o->kind == ObjectKind::Super ? o->proto : object.object) : 0;
        Value f = o && o->kind == ObjectKind::Super ? [&] {
            bool found = false;
            return GetObjectMember(start, method, self, found);
        }() : Get(object, method);
        ObjectId home = start ? HolderOf(start, method) : 0;
        if (!home && object.kind == Value::Clip) {
            DisplayObject* d = FindClip(object);
            const ScriptObject* clip = d ? script_.heap.Find(d->object) : nullptr;
            home = HolderOf(clip ? clip->proto : d ? StageProto(*d) : script_.protos.clip, method);
        }
        Push(Call(f, self, std::move(args), home));
        EndIfClipGone(a);
        break;
    }
    case op::NewObject: {
        std::string name = ToString(Pop());
        std::vector<Value> args = PopArgs();
        Push(Construct(GetVariable(a, name), std::move(args)));
        break;
    }
    case op::NewMethod: {
        Value name = Pop();
        Value object = Pop();
        std::vector<Value> args = PopArgs();
        std::string method = name.IsUndefined() ? std::string() : ToString(name);
        Value ctor = !method.empty()                                ? Get(object, method)
                   : object.IsObjectLike() || object.IsNullish() ? object
                                                                 : ToObject(object);
        Push(Construct(ctor, std::move(args)));
        break;
    }
    case op::InitObject: {
        std::vector<Value> pairs;
        double n = ToNumber(Pop());
        size_t count = n > 0 ? static_cast<size_t>(std::min(n, static_cast<double>(stack_.size() / 2))) : 0;
        ObjectId id = NewObject(ObjectKind::Plain, script_.protos.object);
        for (size_t i = 0; i < count; ++i) {
            Value value = Pop();
            std::string key = ToString(Pop());
            if (IsProtoName(key)) SetProtoLink(Object(id), value);
            else Object(id).properties[key].value = std::move(value);
        }
        Push(Value::Obj(id));
        break;
    }
    case op::InitArray: Push(Value::Obj(NewArray(PopArgs()))); break;
    case op::DefineFunction:
    case op::DefineFunction2: {
        ObjectId id = NewObject(ObjectKind::Function, script_.protos.function);
        ScriptObject& f = Object(id);
        f.program = a.program;
        f.header = r.function.get();
        f.begin = a.pc;
        f.end = r.target == kBadTarget ? a.pc : r.target;
        f.poolRecord = a.poolRecord;
        f.scope = a.scope;
        f.definedIn = a.originClip;
        a.pc = f.end;
        if (r.function->name.empty()) Push(Value::Obj(id));
        else DefineLocal(a, r.function->name, Value::Obj(id));
        break;
    }
    case op::Enumerate:
    case op::Enumerate2: {
        Value object = r.code == op::Enumerate ? GetVariable(a, ToString(Pop())) : Pop();
        std::vector<std::string> keys = Keys(object);
        Push(Value{});  // the end of the names
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) Push(Value::Str(*it));
        break;
    }
    case op::TypeOf: Push(Value::Str(TypeOf(Pop()))); break;
    case op::InstanceOf: {
        Value ctor = Pop();
        Value object = Pop();
        Push(Value::Bool(InstanceOf(object, ctor)));
        break;
    }
    case op::CastOp: {
        Value object = Pop();
        Value ctor = Pop();
        // A primitive is wrapped, but the cast still fails for it.
        if (!object.IsObjectLike() && !object.IsNullish()) ToObject(object);
        Push(InstanceOf(object, ctor) ? object : Value::NullValue());
        break;
    }
    case op::ImplementsOp: {
        Value ctor = Pop();
        std::vector<Value> interfaces = PopArgs();
        ObjectId proto = FindObject(ctor) ? PrototypeOf(ctor.object) : 0;
        if (!proto) break;
        std::vector<ObjectId>& list = Object(proto).interfaces;
        list.clear();
        for (const Value& i : interfaces)
            if (i.kind == Value::Object && list.size() < 256) list.push_back(i.object);
        break;
    }
    case op::Extends: {
        Value super = Pop();
        Value sub = Pop();
        ScriptObject* subObject = FindObject(sub);
        if (!subObject || !FindObject(super)) break;
        ObjectId proto = NewObject(ObjectKind::Plain, PrototypeOf(super.object));
        Property ctor;
        ctor.value = super;
        ctor.flags = Property::DontEnum;
        Object(proto).properties["__constructor__"] = ctor;
        Property p;
        p.value = Value::Obj(proto);
        p.flags = Property::DontEnum;
        Object(sub.object).properties["prototype"] = p;
        break;
    }
    case op::TargetPath: {
        Value v = Pop();
        Push(v.kind == Value::Clip && FindClip(v) ? Value::Str(v.text) : Value{});
        break;
    }

    // Clips by target.
    case op::GetProperty: {
        double index = ToNumber(Pop());
        Value target = Pop();
        Push(std::isfinite(index) ? GetPropertyByIndex(target, static_cast<int>(std::clamp(index, -1.0, 99.0)), a)
                                  : Value{});
        break;
    }
    case op::SetProperty: {
        Value value = Pop();
        double index = ToNumber(Pop());
        Value target = Pop();
        if (std::isfinite(index)) SetPropertyByIndex(target, static_cast<int>(std::clamp(index, -1.0, 99.0)), value, a);
        break;
    }
    case op::CloneSprite: {
        double depth = ToNumber(Pop());
        std::string name = ToString(Pop());
        Value source = Pop();
        auto path = ResolveTarget(a.target, source);
        if (path && std::isfinite(depth)) {
            // The record's depth is the timeline's, 16384 above what scripts call a depth.
            // Fields are copied too, though they have no method for it.
            builtins::Duplicate(*this, source.kind == Value::Clip ? source : Value::ClipAt(*path), name,
                                Value::Num(depth - 16384), Value{});
        }
        break;
    }
    case op::RemoveSprite: {
        Value target = Pop();
        auto path = ResolveTarget(a.target, target);
        if (path) CallMethod(target.kind == Value::Clip ? target : Value::ClipAt(*path), "removeMovieClip", {});
        break;
    }
    case op::StartDrag: {
        // The target is read as text first; both switches are read as numbers, of which
        // only true's 1 turns one on.
        Value target = Pop();
        if (target.kind == Value::Object) target = MakeString(ToString(target));
        auto flag = [&] { return ToNumber(Pop()) == 1; };
        bool lockCenter = flag();
        double rect[4];
        bool constrained = flag();
        if (constrained)
            for (int i = 3; i >= 0; --i) rect[i] = ToNumber(Pop());
        bool empty = target.kind != Value::Clip && ToString(target).empty();
        auto path = empty ? std::optional<std::string>(a.target) : ResolveTarget(a.target, target);
        if (path) StartDrag(*this, empty ? a.TargetClip() : Value::ClipAt(*path), lockCenter, constrained ? rect : nullptr);
        break;
    }
    case op::EndDrag: StopDrag(*this); break;
    case op::Trace: Print(Pop()); break;
    case op::GetTime: Push(Value::Num(std::floor(script_.clock))); break;
    case op::RandomNumber: {
        double max = ToNumber(Pop());
        Push(Value::Num(std::isfinite(max) && max > 0 ? std::floor(NextRandom() * std::floor(max)) : 0));
        break;
    }
    default:
        // Unknown records carry no stack effect the player knows; they are passed over.
        break;
    }
}

void ActionInterpreter::BindTarget(Activation& a, const std::string& path) {
    // The target is the clip the path names now: one made later under the same name, at a
    // lower depth, does not take its place.
    a.target = path;
    const DisplayObject* d = FindClip(path);
    a.targetSerial = d ? d->serial : 0;
}

void ActionInterpreter::EndIfOwnClipGone(Activation& a) {
    // Timeline code whose own clip a call took off the stage (by a jump of the root, say)
    // runs no further; a jump action itself does not end it.
    if (!a.isFunction && !FindClip(a.originClip)) a.done = true;
}

void ActionInterpreter::NoteHostCommand(const std::string& url) {
    if (url.size() != 14) return;
    std::string lower = url;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "fscommand:quit") script_.quitAsked = true;
}

}  // namespace flash
