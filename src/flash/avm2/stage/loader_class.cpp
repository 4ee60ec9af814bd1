// flash.display.Loader and AVM1Movie. A Loader shows pictures and movies from bytes the
// movie already holds (loadBytes); nothing a movie names is fetched, so load() of a URL
// fails as it does without network. Pictures become a Bitmap; movies of ActionScript 1
// and 2 an AVM1Movie that plays its timeline (its scripts stay silent); a movie of
// ActionScript 3 runs its bytecode, its document class makes the root and its own
// timeline plays there.
#include <atomic>
#include <algorithm>
#include <cstring>

#include "flash/avm2/abc/abc_reader.h"
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/loader_objects.h"
#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/movie_format_error.h"
#include "flash/movie/movie_loader.h"
#include "flash/render/bitmap_data.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Where loaded bytes say they came from: players before version 15 name them after the
// movie and their number among its loads.
std::string LoadedUrl(StageBinding& b, uint32_t load) {
    if (b.movie().header.version >= 15) return "file:///";
    return std::string(kMovieUrl) + "/[[DYNAMIC]]/" + std::to_string(load);
}

enum class ContentKind { Unknown, Png, Jpeg, Gif, Movie };

ContentKind Sniff(const std::vector<uint8_t>& b) {
    auto starts = [&](std::initializer_list<uint8_t> sig) {
        return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ContentKind::Png;
    if (starts({0xFF, 0xD8})) return ContentKind::Jpeg;
    if (starts({'G', 'I', 'F', '8'})) return ContentKind::Gif;
    if (b.size() >= 8 && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z') && b[1] == 'W' && b[2] == 'S') return ContentKind::Movie;
    return ContentKind::Unknown;
}

Object* Allocate(Machine& m, ClassObject* cls) { return new LoaderObject(m, cls->instanceTraits(), cls->prototype()); }

LoaderObject* Self(Machine& m, const Value& self) { return m.This<LoaderObject>(self, "Loader"); }

LoaderInfoObject* InfoOf(LoaderObject* l) { return static_cast<LoaderInfoObject*>(l->info.AsObject()); }

Value NewByteArray(Machine& m, std::vector<uint8_t> bytes) {
    ClassObject* c = m.FindClass(std::string_view("flash.utils::ByteArray"));
    Value v = m.Construct(Value::Obj(c), Args());
    if (std::vector<uint8_t>* out = ByteArrayBytes(v)) *out = std::move(bytes);
    return v;
}

void DispatchOn(Machine& m, LoaderInfoObject* info, Ref<EventObject> e) { StageBinding::Of(m).Dispatch(info, e.get()); }

void Progress(Machine& m, LoaderInfoObject* info) {
    Ref<EventObject> e = StageBinding::Of(m).NewEvent("progress", false, "flash.events::ProgressEvent");
    m.Set(Value::Obj(e.get()), "bytesLoaded", Value::Number(info->bytesLoaded));
    m.Set(Value::Obj(e.get()), "bytesTotal", Value::Number(info->bytesTotal));
    DispatchOn(m, info, e);
}

void IoError(Machine& m, LoaderInfoObject* info, std::u16string text, int32_t id) {
    Ref<EventObject> e = StageBinding::Of(m).NewEvent("ioError", false, "flash.events::IOErrorEvent");
    m.Set(Value::Obj(e.get()), "text", Str(m, std::move(text)));
    lib::InitSlot(m, Value::Obj(e.get()), "errorID", Value::Int(id));
    DispatchOn(m, info, e);
}

void UnknownType(Machine& m, LoaderInfoObject* info) {
    info->bytes = NewByteArray(m, {});
    IoError(m, info, ErrorMessage(2124), 2124);
}

// A PNG whose header reads but whose pixels do not still gives a picture of its size, as
// in the reference player; its pixels stay clear.
DecodedBitmap DecodeLoadedPng(const std::vector<uint8_t>& bytes, int64_t maxPixels) {
    try {
        return internal::DecodePng(bytes, maxPixels);
    } catch (const platform::EReadError&) {
        auto word = [&](size_t at) {
            return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        };
        if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) throw;
        const uint32_t width = word(16), height = word(20);
        if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) throw;
        internal::CheckPixels(width, height, maxPixels);
        DecodedBitmap d;
        d.width = static_cast<int>(width);
        d.height = static_cast<int>(height);
        d.pixels.assign(size_t(width) * height, 0);
        return d;
    }
}

// Loaded movies whose bytecode runs, per run: each stays loaded, so a movie that loads
// itself again and again stops running new copies here.
constexpr uint32_t kMaxMoviesWithCode = 16;
// Loaded movies whose timelines play, per run; those past it show an empty root.
constexpr size_t kMaxMoviesShown = 32;

// Tells loaded movies apart for the renderer's caches, across players.
std::atomic<uint64_t> loadIds{0};

// Makes a display object of the class whose node is the root of movie (null: an empty
// one), so that it plays the movie's main timeline.
Value MakeRoot(Machine& m, ClassObject* cls, const Movie* movie) {
    StageBinding::LoadedMovies& loaded = StageBinding::Of(m).loadedMovies;
    const Movie* outer = loaded.pendingRoot;
    loaded.pendingRoot = movie;
    Value root;
    try {
        root = cls->Make(m, Args());
    } catch (...) {
        loaded.pendingRoot = outer;
        throw;
    }
    loaded.pendingRoot = outer;
    return root;
}

// A movie of ActionScript 3: its first frame's bytecode joins the machine (definitions the
// loading movie already has stay its own, as in a child domain) and its document class
// makes the root object, which plays the movie's timeline; the bytecode and links of later
// frames load as the root reaches them.
Value RunMovie(Machine& m, LoaderInfoObject* info, const Movie* shown, const Movie& movie) {
    StageBinding& b = StageBinding::Of(m);
    ClassObject* movieClip = m.FindClass(std::string_view("flash.display::MovieClip"));
    if (movie.root.frames.empty() || b.loadedMovies.withCode >= kMaxMoviesWithCode) return MakeRoot(m, movieClip, shown);
    ++b.loadedMovies.withCode;
    std::string document;
    for (const FrameCommand& command : movie.root.frames[0]) {
        if (const auto* abc = std::get_if<AbcCommand>(&command)) {
            try {
                DoAbcTag tag = ReadDoAbcTag(abc->tagCode, *abc->tag);
                m.Load(ReadAbc(tag.abc), tag.flags & 1);
            } catch (const EAbcFormat&) {
                // Bytecode that does not read is passed over, as in the movie itself.
            }
        } else if (const auto* links = std::get_if<SymbolClassCommand>(&command)) {
            for (const auto& [id, name] : links->symbols)
                if (id == 0) document = name;
            if (shown) b.LinkLoadedSymbols(movie, *links);
        }
    }
    ClassObject* cls = document.empty() ? nullptr : m.FindClass(std::u16string_view(QualifiedFromDotted(document)));
    if (!cls) cls = movieClip;
    // While its constructor runs, the root already knows its LoaderInfo.
    StageBinding::LoadedMovies& loaded = b.loadedMovies;
    Ref<Object> outer = loaded.constructing;
    ClassObject* outerClass = loaded.constructingClass;
    loaded.constructing = Ref<Object>(info);
    loaded.constructingClass = cls;
    Value root;
    try {
        root = MakeRoot(m, cls, shown);
    } catch (...) {
        loaded.constructing = outer;
        loaded.constructingClass = outerClass;
        throw;
    }
    loaded.constructing = outer;
    loaded.constructingClass = outerClass;
    auto* d = root.IsObject() ? dynamic_cast<DisplayObjectObject*>(root.AsObject()) : nullptr;
    if (d && shown) loaded.code.push_back({Ref<DisplayObjectObject>(d), shown, 1});
    return root;
}

// The content the bytes hold, with the info's header fields filled; null when they hold
// nothing that can be shown.
Value MakeContent(Machine& m, LoaderInfoObject* info, ContentKind kind, const std::vector<uint8_t>& bytes) {
    StageBinding& b = StageBinding::Of(m);
    const MovieLimits& limits = b.movie().limits;
    auto make = [&](const char* cls, std::vector<Value> args) {
        return m.Construct(Value::Obj(m.FindClass(std::string_view(cls))), Args(args));
    };
    // Decoding is charged to the movie's budget like any other work of its scripts.
    m.Spend(bytes.size() / 64 + 1);
    try {
        if (kind == ContentKind::Movie) {
            std::unique_ptr<Movie> read = LoadMovie(bytes, limits);
            read->loadId = ++loadIds;
            std::shared_ptr<const Movie> movie = std::move(read);
            info->contentType = "application/x-shockwave-flash";
            info->swfVersion = movie->header.version;
            info->actionScriptVersion = movie->actionScript3 ? 3 : 2;
            info->frameRate = movie->header.frameRate / 256.0;
            info->width = movie->header.frame.xMax / 20;
            info->height = movie->header.frame.yMax / 20;
            // The stage keeps the movie while its objects may show its characters.
            // Kept movies count together against the limit of one movie's inflated bytes.
            std::vector<std::shared_ptr<const Movie>>& kept = b.state().loadedMovies;
            const uint64_t size = std::max<uint64_t>(bytes.size(), movie->fileBytes ? movie->fileBytes->size() : 0);
            const Movie* shown = nullptr;
            if (kept.size() < kMaxMoviesShown && b.loadedMovies.keptBytes + size <= limits.maxBodyBytes) {
                kept.push_back(movie);
                b.loadedMovies.keptBytes += size;
                shown = movie.get();
            }
            if (!movie->actionScript3)
                return MakeRoot(m, m.FindClass(std::string_view("flash.display::AVM1Movie")), shown);
            return RunMovie(m, info, shown, *movie);
        }
        DecodedBitmap d = kind == ContentKind::Png    ? DecodeLoadedPng(bytes, limits.maxBitmapPixels)
                          : kind == ContentKind::Gif ? internal::DecodeGif(bytes, limits.maxBitmapPixels)
                                                     : internal::DecodeJpeg(bytes, limits.maxBitmapPixels);
        auto pixels = BitmapData::FromPremultiplied(d.width, d.height, kind != ContentKind::Jpeg, d.pixels);
        if (!pixels) return Value::Null();
        m.Spend(uint64_t(d.width) * d.height / 64 + 1);
        info->contentType = kind == ContentKind::Png ? "image/png" : kind == ContentKind::Gif ? "image/gif" : "image/jpeg";
        info->swfVersion = b.movie().header.version;
        info->actionScriptVersion = 3;
        info->width = d.width;
        info->height = d.height;
        return make("flash.display::Bitmap", {NewBitmapDataValue(m, std::move(pixels))});
    } catch (const platform::EReadError&) {
        return Value::Null();
    }
}

// The bytes are read: the content joins the Loader, then init and complete are heard.
void Finish(Machine& m, Ref<LoaderObject> loader, uint64_t load, ContentKind kind,
            std::shared_ptr<const std::vector<uint8_t>> bytes, uint32_t number) {
    if (loader->loadCount != load) return;  // unloaded or replaced since
    LoaderInfoObject* info = InfoOf(loader.get());
    info->bytes = NewByteArray(m, *bytes);
    Value content = MakeContent(m, info, kind, *bytes);
    if (loader->loadCount != load) return;
    auto* shown = content.IsObject() ? dynamic_cast<DisplayObjectObject*>(content.AsObject()) : nullptr;
    if (!shown) return UnknownType(m, info);
    StageBinding& b = StageBinding::Of(m);
    info->ready = true;
    info->url = LoadedUrl(b, number);
    if (info->actionScriptVersion == 3 && info->contentType == "application/x-shockwave-flash" && shown->serial)
        b.loadedMovies.roots[shown->serial] = Ref<Object>(info);
    info->content = content;
    b.AddChild(loader.get(), shown, 0);
    // The player made the loaded root, not a script: it plays on from the next frame.
    if (flash::DisplayObject* node = b.NodeOf(shown)) node->placedThisTick = false;
    // The loaded movie's first frame script runs before init is heard.
    if (!shown->frameScripts.empty() && shown->lastScriptFrame != 0) {
        auto script = shown->frameScripts.find(0);
        if (script != shown->frameScripts.end()) {
            shown->lastScriptFrame = 0;
            Value f = script->second;
            m.Call(f, content, Args());
        }
    }
    Ref<LoaderInfoObject> held(info);
    DispatchOn(m, info, b.NewEvent("init", false));
    if (loader->loadCount != load) return;
    DispatchOn(m, info, b.NewEvent("complete", false));
}

// What the Loader showed leaves it; its info forgets the load.
void Unload(Machine& m, LoaderObject* loader) {
    ++loader->loadCount;
    LoaderInfoObject* info = InfoOf(loader);
    Value content = info->content;
    const bool had = content.IsObject();
    info->content = Value::Null();
    info->bytes = Value::Null();
    info->bytesLoaded = info->bytesTotal = 0;
    info->url.clear();
    info->contentType.clear();
    info->ready = false;
    if (!had) return;
    StageBinding& b = StageBinding::Of(m);
    if (auto* shown = dynamic_cast<DisplayObjectObject*>(content.AsObject())) {
        b.loadedMovies.roots.erase(shown->serial);
        auto& code = b.loadedMovies.code;
        code.erase(std::remove_if(code.begin(), code.end(), [&](const auto& c) { return c.root.get() == shown; }), code.end());
        if (!shown->detached) b.RemoveChild(loader, shown);
    }
    DispatchOn(m, info, b.NewEvent("unload", false));
}

Value Construct(Machine& m, const Value& self, Args) {
    LoaderObject* l = Self(m, self);
    StageBinding& b = StageBinding::Of(m);
    if (l->constructed) return Value();
    l->constructed = true;
    if (!l->serial) b.MakeNode(l);
    l->info = Value::Obj(NewLoaderInfo(m, l).get());
    return Value();
}

Value ContentLoaderInfo(Machine& m, const Value& self, Args) { return Self(m, self)->info; }

Value Content(Machine& m, const Value& self, Args) {
    LoaderInfoObject* info = InfoOf(Self(m, self));
    return info->content.IsObject() ? info->content : Value::Null();
}

Value LoadBytes(Machine& m, const Value& self, Args args) {
    LoaderObject* l = Self(m, self);
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"bytes"});
    std::vector<uint8_t>* source = ByteArrayBytes(args[0]);
    if (!source) m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.utils.ByteArray"});
    StageBinding& b = StageBinding::Of(m);
    // Loaded bytes count against the same limits as the movie's own.
    if (source->size() > b.movie().limits.maxFileBytes) m.Throw(ErrorType::RangeError, 1506);
    // A context that forbids code refuses movies before anything is loaded.
    if (Sniff(*source) == ContentKind::Movie && args.size() > 1 && args[1].IsObject() &&
        !Machine::ToBoolean(m.Get(args[1], "allowCodeImport")))
        m.Throw(ErrorType::SecurityError, 3226);
    Unload(m, l);
    const uint64_t load = l->loadCount;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(*source);
    Ref<LoaderInfoObject> info(InfoOf(l));
    info->bytes = NewByteArray(m, {});
    info->bytesTotal = static_cast<double>(bytes->size());
    Progress(m, info.get());
    if (l->loadCount != load) return Value();
    info->bytesLoaded = info->bytesTotal;
    Progress(m, info.get());
    if (l->loadCount != load) return Value();
    const ContentKind kind = Sniff(*bytes);
    if (kind == ContentKind::Unknown) {
        UnknownType(m, info.get());
        return Value();
    }
    // The content arrives once the next frame is over, as the reference player's does.
    Ref<LoaderObject> loader(l);
    const uint32_t number = ++b.bytesLoads;
    b.afterFrame.push_back([&m, &b, loader, load, kind, bytes, number] {
        b.afterFrame.push_back([&m, loader, load, kind, bytes, number] { Finish(m, loader, load, kind, bytes, number); });
    });
    return Value();
}

// Nothing is fetched: the request fails as a missing file does, once the frame is over.
Value Load(Machine& m, const Value& self, Args args) {
    LoaderObject* l = Self(m, self);
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"request"});
    std::u16string url = Text(m, m.Get(args[0], "url"));
    Unload(m, l);
    const uint64_t load = l->loadCount;
    Ref<LoaderObject> loader(l);
    StageBinding::Of(m).afterFrame.push_back([&m, loader, load, url] {
        if (loader->loadCount != load) return;
        IoError(m, InfoOf(loader.get()), u"Error #2035: URL Not Found. URL: " + url, 2035);
    });
    return Value();
}

Value UnloadMethod(Machine& m, const Value& self, Args) {
    Unload(m, Self(m, self));
    return Value();
}

// A Loader's one child is what it loaded; scripts cannot change its children.
Value NotForLoader(Machine& m, const Value& self, Args) {
    Self(m, self);
    m.Throw(ErrorType::IllegalOperationError, 2069);
}

Value Close(Machine& m, const Value& self, Args) {
    ++Self(m, self)->loadCount;
    return Value();
}

}  // namespace

void LoaderObject::Trace(Tracer& t) {
    DisplayObjectObject::Trace(t);
    if (info.IsObject()) t.Visit(info.AsObject());
}

void LoaderObject::ClearRefs() {
    DisplayObjectObject::ClearRefs();
    info = Value();
}

AVM2_NATIVES(loader_class) {
    NativeClass l;
    l.qname = "flash.display::Loader";
    l.base = "flash.display::DisplayObjectContainer";
    l.alloc = Allocate;
    l.construct = Construct;
    l.members = {
        Returns(Getter("contentLoaderInfo", ContentLoaderInfo), "flash.display::LoaderInfo"),
        Returns(Getter("content", Content), "flash.display::DisplayObject"),
        Declared(Method("loadBytes", LoadBytes, 2), "void", "flash.utils::ByteArray,flash.system::LoaderContext="),
        Declared(Method("load", Load, 2), "void", "flash.net::URLRequest,flash.system::LoaderContext="),
        Declared(Method("unload", UnloadMethod), "void", ""),
        Since(Method("unloadAndStop", UnloadMethod, 1), 10),
        Declared(Method("close", Close), "void", ""),
        Declared(Method("addChild", NotForLoader, 1), "flash.display::DisplayObject", "flash.display::DisplayObject"),
        Declared(Method("addChildAt", NotForLoader, 2), "flash.display::DisplayObject", "flash.display::DisplayObject,int"),
        Declared(Method("removeChild", NotForLoader, 1), "flash.display::DisplayObject", "flash.display::DisplayObject"),
        Declared(Method("removeChildAt", NotForLoader, 1), "flash.display::DisplayObject", "int"),
        Declared(Method("setChildIndex", NotForLoader, 2), "void", "flash.display::DisplayObject,int"),
    };
    registry.Add(std::move(l));
    NativeClass avm1;
    avm1.qname = "flash.display::AVM1Movie";
    avm1.flags |= kAbstract;
    avm1.base = "flash.display::DisplayObject";
    avm1.members = {
        Declared(Method("call", [](Machine&, const Value&, Args) { return Value::Null(); }, 1), "*", "String"),
        Declared(Method("addCallback", [](Machine&, const Value&, Args) { return Value(); }, 2), "void", "String,Function"),
    };
    registry.Add(std::move(avm1));
}

}  // namespace flash::avm2
