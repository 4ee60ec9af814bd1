// Namespace and QName values.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

class QNameObject final : public Object {
public:
    QNameObject(Machine& m, ClassObject* cls, Ref<Namespace> ns, StringRef local)
        : Object(m, cls->instanceTraits(), cls->prototype()), ns_(std::move(ns)), local_(std::move(local)) {}
    // A null namespace stays null in every getter and comparison, which is what lets the QName
    // match any namespace.
    Namespace* ns() const { return ns_.get(); }      // null: any namespace
    String* local() const { return local_.get(); }  // null: any name
    bool AsQName(Namespace*& ns, StringRef& local) override {
        ns = ns_.get();
        // A null local name is handed out as "*", the text that means any name.
        local = local_ ? local_ : StringRef(String::FromAscii("*"));
        return true;
    }
    // uri and localName enumerate though read-only; the reference player lists the
    // names uri first and the values localName first.
    uint32_t NextIndex(Machine&, uint32_t index) override { return index < 2 ? index + 1 : 0; }
    Value NameAt(Machine& m, uint32_t index) override { return Value::Str(m.Str(index == 1 ? "uri" : "localName")); }
    Value ValueAt(Machine& m, uint32_t index) override { return m.Get(Value::Obj(this), index == 1 ? "localName" : "uri"); }
    bool IsEnumerable(Machine& m, const PropName& n) override {
        if (n.name && (n.name->view() == u"uri" || n.name->view() == u"localName")) return true;
        return Object::IsEnumerable(m, n);
    }

    bool attribute = false;  // made by an attribute's name()
    bool IsAttributeName() const override { return attribute; }

private:
    Ref<Namespace> ns_;
    StringRef local_;
};

NamespaceObject* SelfNs(Machine& m, const Value& self, const char* method) { return m.This<NamespaceObject>(self, method); }

Value NsUri(Machine& m, const Value& self, Args) { return Value::Str(SelfNs(m, self, "Namespace/uri")->ns()->uri()); }
Value NsPrefix(Machine& m, const Value& self, Args) {
    NamespaceObject* n = SelfNs(m, self, "Namespace/prefix");
    // An undefined prefix on the empty URI reads as the empty string; with any other URI it is
    // returned undefined.
    if (n->prefix().IsUndefined() && n->ns()->uri()->empty()) return Value::Str(m.names().empty);
    return n->prefix();
}
Value NsToString(Machine& m, const Value& self, Args) {
    // The prototype is no real Namespace, so it answers the empty string instead of failing the
    // receiver check.
    if (self.IsObject() && self.AsObject() == m.namespaceClass()->prototype()) return Value::Str(m.names().empty);
    return Value::Str(SelfNs(m, self, "Namespace.prototype.toString")->ns()->uri());
}

Value CreateNamespace(Machine& m, const Value&, Args args) {
    Value prefix;
    Value uriArg;
    // With no arguments the result is the public namespace with the empty prefix.
    if (args.size() == 0) return Value::Obj(new NamespaceObject(m, m.publicNs(), m.names().empty));
    if (args.size() == 1) uriArg = args[0];
    else prefix = args[0], uriArg = args[1];
    StringRef uri;
    if (uriArg.IsObject()) {
        if (auto* n = dynamic_cast<NamespaceObject*>(uriArg.AsObject())) {
            // A single Namespace argument is returned itself, not copied.
            if (args.size() == 1) return uriArg;
            uri = n->ns()->uri();
        } else if (auto* q = dynamic_cast<QNameObject*>(uriArg.AsObject())) {
            // A QName that matches any namespace gives the URI "*".
            uri = q->ns() ? StringRef(q->ns()->uri()) : m.Str("*");
        }
    }
    if (!uri) uri = m.ToString(uriArg);
    // Every Namespace object built here is of the public kind, whatever its URI.
    auto* ns = new NamespaceObject(m, m.namespaces().Get(NsType::Public, uri.get()), nullptr);
    Value result = Value::Obj(ns);
    // With two arguments the first is the prefix. With a single argument only the empty URI gets a
    // prefix, the empty one; other single-argument namespaces keep the prefix given at
    // construction.
    if (args.size() >= 2) {
        // No namespace takes only the empty prefix; otherwise a prefix that is no XML name
        // (null and undefined included) leaves the prefix undefined.
        if (uri->empty()) {
            StringRef p = m.ToString(prefix);
            // For the empty URI any prefix whose text is not empty raises TypeError #1098, and the
            // message names the prefix.
            if (!p->empty()) m.Throw(ErrorType::TypeError, 1098, {p->text()});
            ns->SetPrefix(Value::Str(p));
        } else if (!prefix.IsNullish()) {
            StringRef p = m.ToString(prefix);
            if (p->empty() || IsXmlNameText(p->view())) ns->SetPrefix(Value::Str(p));
        }
    } else if (uri->empty()) {
        ns->SetPrefix(Value::Str(m.names().empty));
    }
    return result;
}

QNameObject* SelfQ(Machine& m, const Value& self, const char* method) { return m.This<QNameObject>(self, method); }

Value QLocal(Machine& m, const Value& self, Args) {
    QNameObject* q = SelfQ(m, self, "QName/localName");
    return q->local() ? Value::Str(q->local()) : Ascii(m, "*");
}
Value QUri(Machine& m, const Value& self, Args) {
    QNameObject* q = SelfQ(m, self, "QName/uri");
    return q->ns() ? Value::Str(q->ns()->uri()) : Value::Null();
}
Value QToString(Machine& m, const Value& self, Args) {
    QNameObject* q = SelfQ(m, self, "QName.prototype.toString");
    std::u16string local = q->local() ? q->local()->text() : u"*";
    if (!q->ns()) return Str(m, u"*::" + local);
    if (q->ns()->uri()->empty()) return Str(m, local);
    return Str(m, q->ns()->uri()->text() + u"::" + local);
}

ClassObject* QNameClass(Machine& m) { return m.FindClass(std::string_view("QName")); }

// nameArg is the second argument when there are two and the first otherwise; the first of two is
// the namespace.
Value CreateQName(Machine& m, const Value& cls, Args args) {
    ClassObject* c = dynamic_cast<ClassObject*>(cls.AsObject());
    Value nameArg = args.size() >= 2 ? args[1] : args[0];
    if (args.size() < 2 && nameArg.IsObject())
        if (dynamic_cast<QNameObject*>(nameArg.AsObject())) return nameArg;
    StringRef local;
    Ref<Namespace> ns = m.publicNs();
    if (nameArg.IsObject())
        if (auto* q = dynamic_cast<QNameObject*>(nameArg.AsObject())) {
            local = q->local();
            // With one argument a QName lends its namespace too; with two only its local name is
            // taken, and the namespace argument decides the rest.
            if (args.size() < 2) ns = q->ns();
        }
    // A QName whose local name is null keeps it null (any name) instead of converting the QName to
    // text.
    if (!local && !(nameArg.IsObject() && dynamic_cast<QNameObject*>(nameArg.AsObject())))
        local = nameArg.IsUndefined() ? m.names().empty : m.ToString(nameArg);
    if (local && local->view() == u"*") {
        local = nullptr;
        // With two arguments only the local name becomes "any"; the namespace is left to the first
        // argument.
        if (args.size() < 2) ns = nullptr;  // QName("*") matches any name in any namespace
    }
    if (args.size() >= 2) {
        const Value& nsArg = args[0];
        // Null as the namespace means any namespace. An undefined one keeps the public namespace,
        // and other values become the public namespace of their text.
        if (nsArg.IsNull()) ns = nullptr;
        else if (nsArg.IsObject() && dynamic_cast<NamespaceObject*>(nsArg.AsObject()))
            ns = dynamic_cast<NamespaceObject*>(nsArg.AsObject())->ns();
        else if (nsArg.IsObject() && dynamic_cast<QNameObject*>(nsArg.AsObject()))
            ns = dynamic_cast<QNameObject*>(nsArg.AsObject())->ns();
        else if (!nsArg.IsUndefined()) ns = m.namespaces().Get(NsType::Public, m.ToString(nsArg).get());
    }
    return Value::Obj(new QNameObject(m, c, ns, local));
}

bool QEquals(Machine&, Object* a, Object* b) {
    auto* x = static_cast<QNameObject*>(a);
    auto* y = static_cast<QNameObject*>(b);
    // Null matches only null. Otherwise local names are compared by their text.
    bool sameLocal = (!x->local() && !y->local()) || (x->local() && y->local() && x->local()->Equals(y->local()));
    // Namespaces are compared by URI text alone, so two namespace objects with the same URI are
    // equal.
    bool sameNs = (!x->ns() && !y->ns()) || (x->ns() && y->ns() && x->ns()->uri()->Equals(y->ns()->uri()));
    return sameLocal && sameNs;
}

// == compares QNames by name and namespace (a QName against text by its text); === is
// identity, as in the reference player.
bool QLooseEquals(Machine& m, const Value& self, const Value& other) {
    if (other.IsObject()) {
        Object* o = other.AsObject();
        // An object equals a QName only when it is a QName with the same local name and URI.
        return dynamic_cast<QNameObject*>(o) && QEquals(m, self.AsObject(), o);
    }
    // Null and undefined are never loosely equal to a QName.
    if (other.IsNullish()) return false;
    // Any other primitive is compared with the QName's primitive value, which goes through its
    // toString, so q == "uri::name" can hold.
    return m.Equals(m.ToPrimitive(self), other);
}

}  // namespace

Value lib::NewAttributeQName(Machine& m, const Value& uri, const Value& localName) {
    Value args[] = {uri, localName};
    // The QName is built through the script-visible constructor, so it follows the same argument
    // rules as a script's new QName(uri, localName).
    Value q = m.Construct(Value::Obj(m.FindClass(std::string_view("QName"))), Args(args, 2));
    // Only a real QNameObject is flagged; the attribute flag is what IsAttributeName reports.
    if (auto* o = q.IsObject() ? dynamic_cast<QNameObject*>(q.AsObject()) : nullptr) o->attribute = true;
    return q;
}

bool lib::IsAttributeQName(const Value& v) {
    // The test goes through the object's virtual IsAttributeName, so any object type may answer
    // it, not only QNames.
    return v.IsObject() && v.AsObject()->IsAttributeName();
}

AVM2_NATIVES(namespace_classes) {
    NativeClass n;
    n.qname = "Namespace";
    n.flags = kFinal;
    n.create = CreateNamespace;
    // Calling Namespace as a function runs the same code as constructing it.
    n.call = CreateNamespace;
    n.length = 2;
    n.members = {
        Getter("uri", NsUri),
        Getter("prefix", NsPrefix),
        Method("toString", NsToString, 0, kAS3 | kProto),
        Method("valueOf", NsToString, 0, kAS3 | kProto),
    };
    registry.Add(std::move(n));
    NativeClass q;
    q.qname = "QName";
    q.flags = kFinal;
    q.create = CreateQName;
    // As with Namespace, QName(...) and new QName(...) run the same code.
    q.call = CreateQName;
    q.length = 2;
    // Loose equality goes through QLooseEquals, while strict equality stays identity.
    q.looseEquality = QLooseEquals;
    q.members = {
        Getter("localName", QLocal),
        Getter("uri", QUri),
        Method("toString", QToString, 0, kAS3 | kProto),
        Method("valueOf", QToString, 0, kAS3 | kProto),
    };
    registry.Add(std::move(q));
    (void)QNameClass;
}

}  // namespace flash::avm2
