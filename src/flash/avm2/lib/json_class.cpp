// JSON: parse builds the machine's objects and arrays from the support parser's tree and
// applies the reviver; stringify walks the machine's objects (arrays and vectors by index,
// other objects by their public variables, getters and dynamic properties) with the
// replacer, toJSON and the indentation.
#include <algorithm>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/support/json.h"

namespace flash::avm2 {

namespace {

using namespace lib;
namespace sup = support;

// Only objects can be callable, so a primitive is never taken for a reviver, replacer or toJSON.
bool IsFunction(const Value& v) { return v.IsObject() && v.AsObject()->IsCallable(); }

// ---- parse ----

Value Build(Machine& m, const sup::JsonValue& j) {
    // Recurses once per nesting level of the parsed tree, turning each support node into the
    // matching machine value.
    switch (j.kind) {
    case sup::JsonValue::Kind::Null: return Value::Null();
    case sup::JsonValue::Kind::Boolean: return Value::Bool(j.boolean);
    case sup::JsonValue::Kind::Number: return Value::Number(j.number);
    case sup::JsonValue::Kind::String: return Str(m, j.string);
    case sup::JsonValue::Kind::Array: {
        std::vector<Value> items;
        items.reserve(j.items.size());
        for (const sup::JsonValue& item : j.items) items.push_back(Build(m, item));
        return Value::Obj(m.NewArray(std::move(items)));
    }
    case sup::JsonValue::Kind::Object: {
        Value o = Value::Obj(m.NewObject());
        // Members are set in the parser's order, so a later duplicate key overwrites the value of
        // an earlier one.
        for (const sup::JsonMemberEntry& e : j.members) {
            StringRef key = m.NewString(e.key);
            PropName n = m.Public(key.get());
            m.SetProperty(o, n, Build(m, e.value));
        }
        return o;
    }
    }
    // Reached only for a kind the switch does not list.
    return Value::Undefined();
}

// The reviver's walk: children first, then reviver.call(holder, key, value); an undefined
// result deletes the property.
Value Walk(Machine& m, const Value& reviver, const Value& holder, const StringRef& key, int depth = 0) {
    // The reviver may hang deeper trees than any text gives: the walk stops as a deep recursion does.
    if (depth > 1024) m.Throw(ErrorType::Error, 1023);
    PropName n = m.Public(key.get());
    Value value = m.GetProperty(holder, n);
    // Functions are passed to the reviver but never descended into; every other object is.
    if (value.IsObject() && !IsFunction(value)) {
        // The keys are gathered before any child is revived, so properties the reviver adds or
        // deletes during the walk do not change which keys are visited.
        std::vector<StringRef> keys;
        if (auto* a = dynamic_cast<ArrayObject*>(value.AsObject())) {
            // An array is walked by index from 0 to length-1, holes included, rather than by
            // enumeration.
            for (uint32_t i = 0; i < a->length(); ++i) keys.push_back(m.ToString(Value::UInt(i)));
        } else {
            Object* o = value.AsObject();
            for (uint32_t i = o->NextIndex(m, 0); i; i = o->NextIndex(m, i)) keys.push_back(m.ToString(o->NameAt(m, i)));
        }
        for (const StringRef& k : keys) {
            Value revived = Walk(m, reviver, value, k, depth + 1);
            PropName kn = m.Public(k.get());
            if (revived.IsUndefined()) m.DeleteProperty(value, kn);
            else m.SetProperty(value, kn, revived);
        }
    }
    // The reviver gets the key as a string and the already-revived value, with the holder as this,
    // and its result becomes the property's new value.
    Value args[] = {Value::Str(key), value};
    return m.Call(reviver, holder, Args(args, 2));
}

Value Parse(Machine& m, const Value&, Args args) {
    // The text is a String parameter: null and undefined are no text at all.
    if (args[0].IsNullish()) m.Throw(ErrorType::SyntaxError, 1132);
    StringRef text = m.ToString(args[0]);
    sup::JsonParseResult parsed = sup::ParseJson(text->view());
    // A parse with no value is the only failure signal read here, and it raises the same error as
    // nullish text.
    if (!parsed.value) m.Throw(ErrorType::SyntaxError, 1132);
    // The reviver is checked only after the text parsed, so bad text raises SyntaxError even when
    // the reviver is also wrong.
    if (!args[1].IsNullish() && !IsFunction(args[1]))
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[1]), u"Function"});
    Value root = Build(m, *parsed.value);
    if (!IsFunction(args[1])) return root;
    // The root is placed under the empty key of a fresh holder so the reviver's last call sees key
    // "" and this as that holder.
    Value holder = Value::Obj(m.NewObject());
    m.Set(holder, "", root);
    return Walk(m, args[1], holder, m.names().empty);
}

// ---- stringify ----

class Stringifier {
public:
    Stringifier(Machine& m, const Value& replacer, std::u16string gap) : m_(m), gap_(std::move(gap)) {
        // A function replacer is called for every value; an array gives a fixed key list for
        // objects; null gives neither.
        if (IsFunction(replacer)) {
            replacerFn_ = replacer;
        } else if (replacer.IsObject() && dynamic_cast<ArrayObject*>(replacer.AsObject())) {
            // The property list: strings and numbers of the array, each once, in order.
            auto* a = static_cast<ArrayObject*>(replacer.AsObject());
            hasList_ = true;
            // Example: ["a", 1, "a", true] yields the list "a", "1": the boolean is skipped and
            // the second "a" is dropped.
            for (const Value& v : a->Elements()) {
                if (!v.IsString() && !v.IsNumber()) continue;
                StringRef s = m.ToString(v);
                bool seen = std::any_of(list_.begin(), list_.end(), [&](const StringRef& k) { return k->Equals(s.get()); });
                if (!seen) list_.push_back(s);
            }
        } else if (!replacer.IsNull()) {
            m.Throw(ErrorType::TypeError, 1131);
        }
    }

    // The text of holder[key] (value already read), or nullopt for nothing to write.
    std::optional<std::u16string> Str(const Value& holder, const StringRef& key, Value value) {
        // toJSON is looked up on any object, callable or not, and is given the key.
        if (value.IsObject()) {
            StringRef name = m_.Str("toJSON");
            PropName n = m_.Public(name.get());
            Value toJson;
            if (m_.TryGetProperty(value, n, toJson) && IsFunction(toJson)) {
                Value a[] = {Value::Str(key)};
                value = m_.Call(toJson, value, Args(a, 1));
            }
        }
        // The replacer runs after toJSON, on its result, with the holder as this.
        if (!replacerFn_.IsUndefined()) {
            Value a[] = {Value::Str(key), value};
            value = m_.Call(replacerFn_, holder, Args(a, 2));
        }
        switch (value.kind()) {
        case Value::Kind::Null: return u"null";
        case Value::Kind::Boolean: return value.AsBool() ? u"true" : u"false";
        case Value::Kind::Int:
        // Int and Number values share one number formatter.
        case Value::Kind::Number: return sup::JsonNumber(value.AsNumber());
        case Value::Kind::String: return sup::JsonQuote(value.AsString()->view());
        case Value::Kind::Undefined: return std::nullopt;
        case Value::Kind::Object: break;
        }
        Object* o = value.AsObject();
        // Functions, like undefined, produce no text; an array turns that into "null" and an
        // object drops the member.
        if (o->IsCallable()) return std::nullopt;
        // The stack holds the objects currently being written, so meeting one again means a cycle.
        if (std::find(stack_.begin(), stack_.end(), o) != stack_.end()) m_.Throw(ErrorType::TypeError, 1129);
        // Nesting deeper than 512 objects raises the same error as a cycle.
        if (stack_.size() >= 512) m_.Throw(ErrorType::TypeError, 1129);
        stack_.push_back(o);
        // The indent grows by one gap per level and is restored after the children, so siblings
        // share the same indent.
        std::u16string enclosing = indent_;
        indent_ += gap_;
        std::u16string out = IsListLike(value) ? Array(value) : ObjectText(value);
        indent_ = enclosing;
        stack_.pop_back();
        if (out.size() > m_.limits().stringLength) m_.Throw(ErrorType::Error, 1000);
        return out;
    }

private:
    bool IsListLike(const Value& v) {
        if (dynamic_cast<ArrayObject*>(v.AsObject())) return true;
        ClassObject* cls = m_.ClassOf(v);
        // Array objects and Vector classes count as lists, whether the plain Vector class or one
        // whose generic base is it, such as Vector.<int>; list-like values are written by index
        // instead of by their keys.
        return cls && m_.vectorClass() && (cls == m_.vectorClass() || cls->genericBase == m_.vectorClass());
    }

    std::u16string Array(const Value& value) {
        std::vector<std::u16string> parts;
        uint32_t length = LengthOf(m_, value);
        for (uint32_t i = 0; i < length; ++i) {
            m_.Spend(1);
            std::optional<std::u16string> s = Str(value, m_.ToString(Value::UInt(i)), GetIndex(m_, value, i));
            // A value that gives no text still keeps its position in the array as null.
            parts.push_back(s ? std::move(*s) : u"null");
        }
        // indent_ already includes this level's gap, so removing one gap gives the enclosing
        // indent for the closing bracket. Example: gap "  " at depth two gives indent_ "    " and
        // a closing indent of "  ".
        return sup::JsonWrapArray(parts, gap_, indent_.substr(0, indent_.size() - gap_.size()));
    }

    // The public variables and getters of the object's class, then its dynamic properties.
    std::vector<StringRef> Keys(const Value& value) {
        // A replacer array fixes the keys, in its order, for every object at every depth.
        if (hasList_) return list_;
        std::vector<StringRef> keys;
        Object* o = value.AsObject();
        Traits* t = o->traits();
        std::vector<StringRef> getters;
        t->ForEach([&](String* name, Namespace* ns, const Binding& b) {
            if (!ns || !ns->IsPublic()) return;
            // Slots come first, in traits order, and getters follow them. A getter is listed only
            // when it has a vtable entry that is not native, so getters of native classes are
            // skipped.
            if (b.IsSlot()) keys.push_back(StringRef(name));
            else if (b.HasGetter() && t->vtable[b.index] && !t->vtable[b.index]->native) getters.push_back(StringRef(name));
        });
        keys.insert(keys.end(), getters.begin(), getters.end());
        // Dynamic properties follow, in their enumeration order.
        for (uint32_t i = o->NextIndex(m_, 0); i; i = o->NextIndex(m_, i)) keys.push_back(m_.ToString(o->NameAt(m_, i)));
        return keys;
    }

    std::u16string ObjectText(const Value& value) {
        std::vector<std::u16string> parts;
        for (const StringRef& key : Keys(value)) {
            m_.Spend(1);
            PropName n = m_.Public(key.get());
            Value v;
            // A key the object cannot read is skipped, which matters for keys taken from a
            // replacer array.
            if (!m_.TryGetProperty(value, n, v)) continue;
            std::optional<std::u16string> s = Str(value, key, v);
            // Members with no text are left out entirely, unlike array elements.
            if (!s) continue;
            parts.push_back(sup::JsonMember(key->view(), *s, gap_));
        }
        return sup::JsonWrapObject(parts, gap_, indent_.substr(0, indent_.size() - gap_.size()));
    }

    Machine& m_;
    std::u16string gap_, indent_;
    // Stays undefined unless a function replacer was given, which is how Str knows whether to call
    // it.
    Value replacerFn_;
    bool hasList_ = false;
    std::vector<StringRef> list_;
    std::vector<Object*> stack_;
};

Value Stringify(Machine& m, const Value&, Args args) {
    std::u16string gap;
    Value space = args[2];
    // Only number and string spaces make a gap; any other space value leaves the output
    // unindented.
    if (space.IsNumber()) gap = sup::JsonGapFromNumber(space.AsNumber());
    else if (space.IsString()) gap = sup::JsonGapFromString(space.AsString()->view());
    // Only null (the default) means no replacer; undefined given is a bad one.
    Stringifier s(m, args.size() > 1 ? args[1] : Value::Null(), std::move(gap));
    Value holder = Value::Obj(m.NewObject());
    // As in parse, the value sits under key "" of a fresh holder, so toJSON and the replacer see
    // that key first.
    m.Set(holder, "", args[0]);
    std::optional<std::u16string> out = s.Str(holder, m.names().empty, args[0]);
    // Nothing to write (undefined, a function) gives the text "null" in the reference player.
    if (!out) return Str(m, u"null");
    return Str(m, std::move(*out));
}

}  // namespace

AVM2_NATIVES(json_class) {
    NativeClass c;
    c.qname = "JSON";
    // Only the two statics are offered; the class is final and abstract, so it is never
    // instantiated.
    c.flags = kFinal | kAbstract;
    c.members = {
        Method("parse", Parse, 2, kStatic),
        Method("stringify", Stringify, 3, kStatic),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
