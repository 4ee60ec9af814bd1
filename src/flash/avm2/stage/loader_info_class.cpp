// LoaderInfo: what a movie or a Loader's content tells of itself to scripts. Every display
// object of the main movie shares the movie's own; a Loader's describes what it loads.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/loader_objects.h"

namespace flash::avm2 {

namespace {

using namespace lib;

Object* Allocate(Machine& m, ClassObject* cls) {
    return new LoaderInfoObject(m, cls->instanceTraits(), cls->prototype());
}

LoaderInfoObject* Self(Machine& m, const Value& self) { return m.This<LoaderInfoObject>(self, "LoaderInfo"); }

Value TextOrNull(Machine& m, const std::string& s) { return s.empty() ? Value::Null() : Ascii(m, s); }

// Size, rate and versions are known once the loaded file's header was read.
LoaderInfoObject* Ready(Machine& m, const Value& self) {
    LoaderInfoObject* o = Self(m, self);
    // Throws error 2099 while ready is false. NewLoaderInfo sets ready at once for the movie's own
    // LoaderInfo, but a Loader's starts out false, so its size, rate and version getters throw
    // until ready is set.
    if (!o->ready) m.Throw(ErrorType::Error, 2099);
    return o;
}

Value Content(Machine& m, const Value& self, Args) {
    LoaderInfoObject* o = Self(m, self);
    // For a Loader's LoaderInfo, content stays null until the content field holds an object. For
    // the movie's own, where loader is not an object, the answer is the stage root's script
    // object.
    if (o->loader.IsObject()) return o->content.IsObject() ? o->content : Value::Null();
    StageBinding& b = StageBinding::Of(m);
    return b.ObjectValue(b.state().root);
}
Value LoaderOf(Machine& m, const Value& self, Args) {
    LoaderInfoObject* o = Self(m, self);
    return o->loader.IsObject() ? o->loader : Value::Null();
}
// The byte counts are read without the ready check, so a Loader's LoaderInfo answers 0 until they
// are filled in.
Value BytesLoaded(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self)->bytesLoaded); }
Value BytesTotal(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self)->bytesTotal); }
Value Bytes(Machine& m, const Value& self, Args) {
    LoaderInfoObject* o = Self(m, self);
    return o->bytes.IsObject() ? o->bytes : Value::Null();
}
Value Url(Machine& m, const Value& self, Args) { return TextOrNull(m, Self(m, self)->url); }
Value LoaderUrl(Machine& m, const Value& self, Args) {
    // Called only to check the receiver; its result is dropped. Every LoaderInfo, whether a
    // Loader's or the movie's, reports the same kMovieUrl as its loaderURL.
    Self(m, self);
    return Ascii(m, kMovieUrl);
}
Value ContentType(Machine& m, const Value& self, Args) { return TextOrNull(m, Self(m, self)->contentType); }
Value Version(Machine& m, const Value& self, Args) { return Value::Int(Ready(m, self)->swfVersion); }
Value ScriptVersion(Machine& m, const Value& self, Args) { return Value::Int(Ready(m, self)->actionScriptVersion); }
Value Rate(Machine& m, const Value& self, Args) { return Value::Number(Ready(m, self)->frameRate); }
Value Width(Machine& m, const Value& self, Args) { return Value::Int(Ready(m, self)->width); }
Value Height(Machine& m, const Value& self, Args) { return Value::Int(Ready(m, self)->height); }
// The sandbox getters use these constant answers. childAllowsParent, parentAllowsChild and
// sameDomain are always true, and isURLInaccessible is always false.
Value True(Machine&, const Value&, Args) { return Value::Bool(true); }
Value False(Machine&, const Value&, Args) { return Value::Bool(false); }

Value Parameters(Machine& m, const Value& self, Args) {
    LoaderInfoObject* o = Self(m, self);
    // A plain object is made on the first read and kept in the field. Later reads return that same
    // object, so properties a script sets on it persist.
    if (!o->parameters.IsObject()) o->parameters = Value::Obj(m.NewObject().get());
    return o->parameters;
}
Value SharedEvents(Machine& m, const Value& self, Args) {
    LoaderInfoObject* o = Self(m, self);
    if (!o->sharedEvents.IsObject()) {
        ClassObject* c = m.FindClass(std::string_view("flash.events::EventDispatcher"));
        // The field is filled on first read with a plain EventDispatcher, so both sides of a load
        // see one shared dispatcher.
        o->sharedEvents = m.Construct(Value::Obj(c), Args());
    }
    return o->sharedEvents;
}
// Where uncaught errors would be announced. Errors are printed as before whoever listens.
Value UncaughtErrorEvents(Machine& m, const Value& self, Args) {
    LoaderInfoObject* o = Self(m, self);
    if (!o->uncaughtErrorEvents.IsObject()) {
        ClassObject* c = m.FindClass(std::string_view("flash.events::UncaughtErrorEvents"));
        o->uncaughtErrorEvents = m.Construct(Value::Obj(c), Args());
    }
    return o->uncaughtErrorEvents;
}
Value Domain(Machine& m, const Value&, Args) {
    // Ignores the receiver and reads ApplicationDomain.currentDomain each time it is called.
    return m.Get(Value::Obj(m.FindClass(std::string_view("flash.system::ApplicationDomain"))), "currentDomain");
}

// The movie's own bytes as a ByteArray, uncompressed as the reference player hands them.
Value MovieBytes(Machine& m) {
    const Movie& movie = StageBinding::Of(m).movie();
    // With no file bytes the getter gives null rather than an empty ByteArray.
    if (!movie.fileBytes) return Value::Null();
    ClassObject* c = m.FindClass(std::string_view("flash.utils::ByteArray"));
    Value bytes = m.Construct(Value::Obj(c), Args());
    // Copies the file bytes into the new ByteArray's storage only when ByteArrayBytes yields that
    // vector; otherwise the ByteArray stays empty.
    if (std::vector<uint8_t>* out = ByteArrayBytes(bytes)) *out = *movie.fileBytes;
    return bytes;
}

}  // namespace

Ref<LoaderInfoObject> NewLoaderInfo(Machine& m, LoaderObject* loader) {
    Ref<Object> made = m.Allocate(m.FindClass(std::string_view("flash.display::LoaderInfo")));
    // The cast relies on the class's alloc hook being Allocate, which is registered below.
    Ref<LoaderInfoObject> info(dynamic_cast<LoaderInfoObject*>(made.get()));
    if (loader) {
        // A Loader's LoaderInfo gets only its loader set. Every other field keeps its default, and
        // ready stays false.
        info->loader = Value::Obj(loader);
        return info;
    }
    const Movie& movie = StageBinding::Of(m).movie();
    info->ready = true;
    info->url = kMovieUrl;
    info->contentType = "application/x-shockwave-flash";
    // Both counts equal the header's file length, so the movie's own load always reads as
    // complete.
    info->bytesLoaded = info->bytesTotal = movie.header.fileLength;
    info->swfVersion = movie.header.version;
    info->actionScriptVersion = movie.actionScript3 ? 3 : 2;
    // The header stores the rate as 8.8 fixed point: a stored 6144 gives 6144 / 256 = 24.0 frames
    // per second.
    info->frameRate = movie.header.frameRate / 256.0;
    // The frame rectangle is in twips, 20 to a pixel. For example, xMax 11000 becomes 550. Integer
    // division truncates, and only xMax and yMax are used, not their differences from xMin and
    // yMin.
    info->width = movie.header.frame.xMax / 20;
    info->height = movie.header.frame.yMax / 20;
    info->bytes = MovieBytes(m);
    return info;
}

// Visits the base's references first, then each Value field that holds an object. A new
// object-valued field has to be added both here and in ClearRefs.
void LoaderInfoObject::Trace(Tracer& t) {
    EventDispatcherObject::Trace(t);
    for (const Value* v : {&loader, &content, &bytes, &parameters, &sharedEvents, &uncaughtErrorEvents})
        if (v->IsObject()) t.Visit(v->AsObject());
}

void LoaderInfoObject::ClearRefs() {
    EventDispatcherObject::ClearRefs();
    loader = content = bytes = parameters = sharedEvents = uncaughtErrorEvents = Value();
}

Value GetLoaderInfo(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    auto* d = m.This<DisplayObjectObject>(self, "DisplayObject");
    StageBinding::LoadedMovies& loaded = b.loadedMovies;
    // While a loaded movie's class is being constructed, an instance of that class gets
    // loaded.constructing, even before it reaches the stage.
    if (loaded.constructing && d->classObject() == loaded.constructingClass) return Value::Obj(loaded.constructing.get());
    // Off the stage an object has none.
    flash::DisplayObject* n = b.IsStage(d) ? &b.state().root : b.NodeOf(d);
    // Null when there is no node or the node is not on the stage.
    if (!n || !b.OnStage(*n)) return Value::Null();
    // Objects of a loaded movie share its LoaderInfo.
    if (!loaded.roots.empty())
        for (flash::DisplayObject* at = n; at && at != &b.state().root; at = b.ParentOf(*at)) {
            // Walks from the node up through its parents, stopping before the root, and returns
            // the LoaderInfo of the nearest ancestor whose serial is a loaded movie's root.
            // Objects outside any loaded movie fall through to the movie's own.
            auto it = loaded.roots.find(at->serial);
            if (it != loaded.roots.end()) return Value::Obj(it->second.get());
        }
    // The movie's own LoaderInfo is made once and cached in rootLoaderInfo; later calls reuse it.
    if (!b.rootLoaderInfo) {
        Ref<LoaderInfoObject> info = NewLoaderInfo(m, nullptr);
        b.rootLoaderInfo = info;
        // The movie finishes loading once its first frame is over: scripts that ask for
        // its LoaderInfo then hear init and complete.
        if (b.frames == 0)
            b.afterFrame.push_back([&b, info] {
                // Dispatches init first, then complete, each as a new event made with
                // NewEvent(type, false).
                for (const char* type : {"init", "complete"}) b.Dispatch(info.get(), b.NewEvent(type, false).get());
            });
    }
    return Value::Obj(b.rootLoaderInfo.get());
}

AVM2_NATIVES(loader_info_class) {
    NativeClass l;
    l.qname = "flash.display::LoaderInfo";
    l.flags |= kAbstract;
    l.base = "flash.events::EventDispatcher";
    // Objects of this class are made through Allocate, which NewLoaderInfo reaches by way of
    // m.Allocate.
    l.alloc = Allocate;
    l.members = {
        Returns(Getter("content", Content), "flash.display::DisplayObject"),
        Returns(Getter("loader", LoaderOf), "flash.display::Loader"),
        Returns(Getter("bytesLoaded", BytesLoaded), "uint"),
        Returns(Getter("bytesTotal", BytesTotal), "uint"),
        Returns(Getter("bytes", Bytes), "flash.utils::ByteArray"),
        Returns(Getter("url", Url), "String"),
        Returns(Getter("loaderURL", LoaderUrl), "String"),
        Returns(Getter("swfVersion", Version), "uint"),
        Returns(Getter("frameRate", Rate), "Number"),
        Returns(Getter("width", Width), "int"),
        Returns(Getter("height", Height), "int"),
        Returns(Getter("actionScriptVersion", ScriptVersion), "uint"),
        Returns(Getter("contentType", ContentType), "String"),
        Returns(Getter("childAllowsParent", True), "Boolean"),
        Returns(Getter("parentAllowsChild", True), "Boolean"),
        Returns(Getter("sameDomain", True), "Boolean"),
        Returns(Getter("isURLInaccessible", False), "Boolean"),
        Returns(Getter("parameters", Parameters), "Object"),
        Returns(Getter("sharedEvents", SharedEvents), "flash.events::EventDispatcher"),
        Since(Getter("uncaughtErrorEvents", UncaughtErrorEvents), 10),
        Returns(Getter("applicationDomain", Domain), "flash.system::ApplicationDomain"),
        // Bridges between sandboxes: this player runs one movie, so they only hold what is set.
        Returns(Variable("childSandboxBridge", [](Machine&) { return Value::Null(); }, BuiltinType::Any,
                         kDeclaredAccessor), "Object"),
        Returns(Variable("parentSandboxBridge", [](Machine&) { return Value::Null(); }, BuiltinType::Any,
                         kDeclaredAccessor), "Object"),
        // Only trusted local content may look a movie up by its classes.
        Declared(Method("getLoaderInfoByDefinition", [](Machine&, const Value&, Args) { return Value::Null(); }, 1,
                        kStatic), "flash.display::LoaderInfo", "Object"),
    };
    l.redeclares = {"dispatchEvent"};
    registry.Add(std::move(l));
}

}  // namespace flash::avm2
