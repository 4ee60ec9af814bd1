// Loader and LoaderInfo: pictures and movies loaded from bytes the movie holds, the events
// of a load in the reference player's order, and loads of URLs that fail offline.
#include <gtest/gtest.h>

#include "as3_movie.h"
#include "support/picture_bytes.h"

namespace {

using namespace as3test;

// Gives a w x h PNG from the shared encoder. The tests only check the decoded kind, size and
// Bitmap content, so the fixed colour arguments feed no expectation.
Bytes EncodePng(int w, int h) { return swftest::EncodePng(w, h, 200, 200, 200, 200); }

Bytes EncodeJpeg(int w, int h) { return swftest::EncodeJpeg(w, h, 90, 90, 90); }

// A 1 x 1 GIF89a: one red pixel, a two-colour table, LZW codes clear, 0, end.
const Bytes kGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 0,
                    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};

// A small movie of another kind to load: ActionScript 1/2 (version 8) or 3, 300 x 200 at
// 12 frames a second.
Bytes ChildMovie(bool actionScript3) {
    MovieBuilder m;
    // The version is read back as swfVersion. That is why the expected strings end "12 8 2" for
    // the ActionScript 1/2 child and "12 11 3" for the ActionScript 3 child.
    m.version = actionScript3 ? 11 : 8;
    // The stage rectangle is in twips, 20 to a pixel, so 6000 by 4000 gives the 300 by 200 that
    // LoaderInfo's width and height must report.
    m.frame = {0, 6000, 0, 4000};
    // The frame rate is 8.8 fixed point: 12 << 8 = 3072 encodes exactly 12 frames a second, which
    // frameRate reads back as 12.
    m.frameRate = 12 << 8;
    // Only the version 11 child carries a FileAttributes tag with the ActionScript 3 flag; the
    // version 8 child has none. The expectations tie these to an AVM1Movie and a MovieClip content
    // respectively.
    if (actionScript3) m.Add(abctest::FileAttributesTag(true));
    m.Add(ShowFrame());
    return m.Build();
}

// A movie whose document class loads bytes into a Loader it shows, and traces every event
// of the load with what the loader holds then; exitFrame is traced too, for the timing.
struct LoadingMovie {
    As3Movie a;
    // Multiname indices, interned once here, so that Construct, LoadBytes and the tests' own
    // handler code all use the same names.
    uint32_t loader, info, content, listen;
    LoadingMovie() {
        loader = a.Var("loader");
        info = a.b.QName("contentLoaderInfo");
        content = a.b.QName("content");
        listen = a.b.QName("addEventListener");
    }
    // this.loader.contentLoaderInfo on the stack.
    void Info(Code& c) { c.Op(kGetLocal0).Op(kGetProperty, loader).Op(kGetProperty, info); }
    // Appends to the document constructor, so it must run before LoadBytes or anything else that
    // reads this.loader. It creates the Loader into this.loader and listens on its
    // contentLoaderInfo for six load events. It also listens for exitFrame on the movie and adds
    // the loader to the display list.
    void Construct() {
        a.ctor.Op(kGetLocal0);
        New(a, a.ctor, "flash.display", "Loader", {});
        a.ctor.Op(kInitProperty, loader);
        Code onEvent;
        // Local 1 is the handler's one argument, the event, so each event prints as its toString
        // line.
        a.Trace(onEvent, [&](Code& c) { c.Op(kGetLocal1); });
        // After the event, the handler traces loader.content. This gives the "null" or "[object
        // ...]" line that follows every event in the expected output.
        a.Trace(onEvent, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, loader).Op(kGetProperty, content); });
        uint32_t handler = a.Method("onEvent", onEvent, 1);
        for (const char* type : {"open", "progress", "init", "complete", "ioError", "unload"}) {
            Info(a.ctor);
            // Stack: contentLoaderInfo, type, handler; addEventListener takes the last two as its
            // arguments.
            a.ctor.Op(kPushString, a.b.String(type)).Op(kGetLocal0).Op(kGetProperty, handler).Op(kCallPropVoid, listen, 2);
        }
        Code onExit;
        a.TraceString(onExit, "exitFrame");
        uint32_t exit = a.Method("onExit", onExit, 1);
        // exitFrame is heard on the document object itself, not on the LoaderInfo. Its trace marks
        // where each frame ends among the load events.
        a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("exitFrame")).Op(kGetLocal0).Op(kGetProperty, exit);
        a.ctor.Op(kCallPropVoid, listen, 2);
        // The loader is placed on the display list so that loaded content can be painted, and so
        // that its mouse events can be heard in the pixel and click tests.
        a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, loader).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    }
    // loader.loadBytes(<a ByteArray of bytes>).
    void LoadBytes(Code& c, const Bytes& bytes) {
        // ByteArray lives in flash.utils and needs its package namespace to be found; writeByte is
        // a plain public name.
        uint32_t byteArray = a.b.QName("ByteArray", a.b.PackageNs("flash.utils")), write = a.b.QName("writeByte");
        c.Op(kGetLocal0).Op(kGetProperty, loader);
        // The loader stays on the stack under the new ByteArray until loadBytes consumes both.
        c.Op(kFindPropStrict, byteArray).Op(kConstructProp, byteArray, 0);
        // kDup keeps the ByteArray on the stack because writeByte consumes one copy per byte. A
        // movie holding n bytes thus gets 3n extra instructions in its constructor.
        for (uint8_t v : bytes) c.Op(kDup).Op(kPushShort, v).Op(kCallPropVoid, write, 1);
        c.Op(kCallPropVoid, a.b.QName("loadBytes"), 1);
    }
    // trace(this.loader.contentLoaderInfo.<field>)
    void TraceInfo(Code& c, const char* field) {
        // The lambda captures field by reference; this is only valid because a.Trace emits the
        // code before TraceInfo returns.
        a.Trace(c, [&](Code& x) {
            Info(x);
            x.Op(kGetProperty, a.b.QName(field));
        });
    }
};

// Progress(0, 5) gives "bytesLoaded=0 bytesTotal=5" and then "null", because onEvent traces
// loader.content and there is none during progress.
std::string Progress(size_t loaded, size_t total) {
    return "[ProgressEvent type=\"progress\" bubbles=false cancelable=false eventPhase=2 bytesLoaded=" +
           std::to_string(loaded) + " bytesTotal=" + std::to_string(total) + "]\nnull\n";
}

TEST(Avm2Loader, LoadedBytesBecomeContentOfTheirKindOnceTheNextFrameIsOver) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string content, contentType, size;
    };
    const Case cases[] = {
        {"a PNG picture", EncodePng(3, 2), "[object Bitmap]", "image/png", "3 2"},
        {"a JPEG picture", EncodeJpeg(5, 4), "[object Bitmap]", "image/jpeg", "5 4"},
        {"a GIF picture", kGif, "[object Bitmap]", "image/gif", "1 1"},
        {"a movie of ActionScript 1 and 2", ChildMovie(false), "[object AVM1Movie]", "application/x-shockwave-flash",
         "300 200 12 8 2"},
        {"a movie of ActionScript 3", ChildMovie(true), "[object MovieClip]", "application/x-shockwave-flash",
         "300 200 12 11 3"},
    };
    // Each case builds a fresh movie, so loads never share a Loader or its events.
    for (const Case& c : cases) {
        LoadingMovie m;
        m.Construct();
        m.LoadBytes(m.a.ctor, c.bytes);
        m.a.TraceString(m.a.ctor, "after loadBytes");
        // The expected string has three exitFrame lines, one for each of the three frames asked
        // for.
        std::string out = Play(m.a.Movie({}, 3), 3);
        // For a load from bytes, the second progress event already has all n bytes, so n is both
        // its loaded and total count.
        const size_t n = c.bytes.size();
        // Both progress events come inside loadBytes, before "after loadBytes". init and complete
        // come only after the second exitFrame, each followed by the now present content.
        EXPECT_EQ(out, Progress(0, n) + Progress(n, n) + "after loadBytes\nexitFrame\nexitFrame\n" +
                           "[Event type=\"init\" bubbles=false cancelable=false eventPhase=2]\n" + c.content + "\n" +
                           "[Event type=\"complete\" bubbles=false cancelable=false eventPhase=2]\n" + c.content +
                           "\nexitFrame\n")
            << c.what;
    }
}

TEST(Avm2Loader, LoaderInfoTellsTheLoadedKindSizeAndVersions) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<const char*> fields;
        std::string expected;
    };
    const Case cases[] = {
        {"a picture", EncodePng(3, 2), {"contentType", "width", "height", "bytesLoaded", "url"},
         "image/png\n3\n2\n"},
        {"a movie", ChildMovie(false), {"contentType", "width", "height", "frameRate", "swfVersion", "actionScriptVersion"},
         "application/x-shockwave-flash\n300\n200\n12\n8\n2\n"},
    };
    for (const Case& c : cases) {
        LoadingMovie m;
        m.Construct();
        m.LoadBytes(m.a.ctor, c.bytes);
        Code onComplete;
        for (const char* f : c.fields) m.TraceInfo(onComplete, f);
        uint32_t handler = m.a.Method("onComplete", onComplete, 1);
        // The onComplete listener is added after Construct's onEvent listener for the same event.
        // It therefore runs second, after the event line and the content line.
        m.Info(m.a.ctor);
        m.a.ctor.Op(kPushString, m.a.b.String("complete")).Op(kGetLocal0).Op(kGetProperty, handler);
        m.a.ctor.Op(kCallPropVoid, m.listen, 2);
        std::string out = Play(m.a.Movie({}, 3), 3);
        // Output before the complete event is left out; the first test already checks it.
        std::string tail = out.substr(out.find("[Event type=\"complete\""));
        // The inner find ends the event line, and the outer one, searching from just past it, ends
        // the content line traced by onEvent. One past that is where onComplete's own traces
        // start.
        tail = tail.substr(tail.find('\n', tail.find('\n') + 1) + 1);  // past the event and its content
        std::string expected = c.expected;
        // Five fields means the picture case. Its bytesLoaded equals the whole byte count, and its
        // url is the loading movie's url with the dynamic suffix, so both are appended here.
        if (c.fields.size() == 5) expected += std::to_string(c.bytes.size()) + "\nfile:///test.swf/[[DYNAMIC]]/1\n";
        EXPECT_EQ(tail, expected + "exitFrame\n") << c.what;
    }
}

TEST(Avm2Loader, BytesOfNoKnownKindGiveAnIoErrorAtOnceAndNoContent) {
    LoadingMovie m;
    m.Construct();
    // Five bytes that are neither a known picture format nor a movie signature.
    m.LoadBytes(m.a.ctor, {'h', 'e', 'l', 'l', 'o'});
    m.TraceInfo(m.a.ctor, "bytesLoaded");
    m.a.Trace(m.a.ctor, [&](Code& c) {
        m.Info(c);
        c.Op(kGetProperty, m.a.b.QName("bytes")).Op(kGetProperty, m.a.b.QName("length"));
    });
    // The ioError comes inside loadBytes, after the two progress events. It is followed by
    // bytesLoaded 5 while bytes.length is 0. No init or complete ever arrives in the three frames.
    EXPECT_EQ(Play(m.a.Movie({}, 3), 3),
              Progress(0, 5) + Progress(5, 5) +
                  "[IOErrorEvent type=\"ioError\" bubbles=false cancelable=false eventPhase=2 text=\"Error #2124: "
                  "Loaded file is an unknown type.\"]\nnull\n5\n0\nexitFrame\nexitFrame\nexitFrame\n");
}

TEST(Avm2Loader, APictureWhosePixelsDoNotDecodeStillHasItsSize) {
    Bytes png = EncodePng(4, 3);
    // Spoil the compressed pixels, keeping the header.
    for (size_t i = 0; i + 4 < png.size(); ++i)
        if (std::memcmp(&png[i], "IDAT", 4) == 0) {
            // The four bytes after "IDAT" begin the chunk data with the two-byte zlib header.
            // Offsets 6 and 7 hit the compressed stream, while the IHDR chunk before it keeps the
            // 4 x 3 size and no chunk CRC is recomputed.
            png[i + 6] ^= 0xFF;
            png[i + 7] ^= 0xFF;
            // Only the first IDAT chunk is spoiled.
            break;
        }
    LoadingMovie m;
    m.Construct();
    m.LoadBytes(m.a.ctor, png);
    Code onComplete;
    m.TraceInfo(onComplete, "width");
    m.TraceInfo(onComplete, "height");
    uint32_t handler = m.a.Method("onComplete", onComplete, 1);
    m.Info(m.a.ctor);
    m.a.ctor.Op(kPushString, m.a.b.String("complete")).Op(kGetLocal0).Op(kGetProperty, handler);
    m.a.ctor.Op(kCallPropVoid, m.listen, 2);
    std::string out = Play(m.a.Movie({}, 3), 3);
    // onEvent's content line comes first, so a Bitmap with width 4 and height 3 shows that the
    // load still completes despite the spoiled pixels.
    EXPECT_NE(out.find("[object Bitmap]\n4\n3\n"), std::string::npos) << out;
}

TEST(Avm2Loader, UnloadTakesTheContentAwayAndALaterLoadReplacesAnEarlierOne) {
    LoadingMovie m;
    m.Construct();
    // Two loads in a row: only the second arrives.
    m.LoadBytes(m.a.ctor, kGif);
    // The second loadBytes replaces the first before it arrives. The check below counts init
    // events to prove that only one load finishes.
    m.LoadBytes(m.a.ctor, EncodePng(2, 2));
    // Once complete, unload: the unload event, and the loader is empty again.
    Code onComplete;
    // unload is called from inside the complete handler. Its unload event is heard synchronously
    // through onEvent before the traces that follow.
    onComplete.Op(kGetLocal0).Op(kGetProperty, m.loader).Op(kCallPropVoid, m.a.b.QName("unload"), 0);
    // Tracing numChildren shows that unload removed the content from the Loader.
    m.a.Trace(onComplete, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, m.loader).Op(kGetProperty, m.a.b.QName("numChildren")); });
    m.TraceInfo(onComplete, "bytesTotal");
    m.TraceInfo(onComplete, "contentType");
    uint32_t handler = m.a.Method("onComplete", onComplete, 1);
    m.Info(m.a.ctor);
    m.a.ctor.Op(kPushString, m.a.b.String("complete")).Op(kGetLocal0).Op(kGetProperty, handler);
    m.a.ctor.Op(kCallPropVoid, m.listen, 2);
    std::string out = Play(m.a.Movie({}, 3), 3);
    size_t inits = 0;
    // Each match advances the search by one character, so every occurrence of the init event type
    // is counted once.
    for (size_t at = out.find("type=\"init\""); at != std::string::npos; at = out.find("type=\"init\"", at + 1)) ++inits;
    EXPECT_EQ(inits, 1u) << out;
    // The expected sequence is: the unload event line, null content, 0 children, bytesTotal reset
    // to 0 and contentType null.
    EXPECT_NE(out.find("[Event type=\"unload\" bubbles=false cancelable=false eventPhase=2]\nnull\n0\n0\nnull\n"),
              std::string::npos)
        << out;
}

TEST(Avm2Loader, ScriptsCannotGiveALoaderChildrenOfTheirOwn) {
    LoadingMovie m;
    m.Construct();
    m.a.ctor.Op(kGetLocal0).Op(kGetProperty, m.loader);
    New(m.a, m.a.ctor, "flash.display", "Sprite", {});
    // The Sprite is added to the Loader, which throws at once and stops the constructor.
    m.a.ctor.Op(kCallPropVoid, m.a.b.QName("addChild"), 1);
    std::string out = Play(m.a.Movie({}, 1), 1);
    // The output is cut at the first tab-"at" line so that only the error message, not its stack
    // trace, is compared.
    EXPECT_EQ(out.substr(0, out.find("\tat")),
              "Error: Error #2069: The Loader class does not implement this method.\n");
}

TEST(Avm2Loader, AContextWithoutCodeImportRefusesMoviesButNotPictures) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"a movie", ChildMovie(false),
         "SecurityError: Error #3226: Cannot import a SWF file when LoaderContext.allowCodeImport is false.\n"},
        {"a picture", kGif, Progress(0, kGif.size()) + Progress(kGif.size(), kGif.size()) + "loading\nexitFrame\n"},
    };
    for (const Case& c : cases) {
        LoadingMovie m;
        m.Construct();
        // loadBytes(bytes, context) with context.allowCodeImport = false.
        uint32_t byteArray = m.a.b.QName("ByteArray", m.a.b.PackageNs("flash.utils")), write = m.a.b.QName("writeByte");
        uint32_t context = m.a.b.QName("LoaderContext", m.a.b.PackageNs("flash.system"));
        m.a.ctor.Op(kGetLocal0).Op(kGetProperty, m.loader);
        m.a.ctor.Op(kFindPropStrict, byteArray).Op(kConstructProp, byteArray, 0);
        // This is the same byte-writing loop as LoadBytes, but loadBytes here also needs a second
        // argument.
        for (uint8_t v : c.bytes) m.a.ctor.Op(kDup).Op(kPushShort, v).Op(kCallPropVoid, write, 1);
        m.a.ctor.Op(kFindPropStrict, context).Op(kConstructProp, context, 0);
        // kDup keeps the LoaderContext on the stack; setProperty consumes one copy to set
        // allowCodeImport.
        m.a.ctor.Op(kDup).Op(kPushFalse).Op(kSetProperty, m.a.b.QName("allowCodeImport"));
        // loadBytes takes two arguments here: the ByteArray and the context.
        m.a.ctor.Op(kCallPropVoid, m.a.b.QName("loadBytes"), 2);
        m.a.TraceString(m.a.ctor, "loading");
        // Only one frame is played, so the picture case sees its progress events and "loading" but
        // no init or complete. The movie case throws from loadBytes before either.
        std::string out = Play(m.a.Movie({}, 1), 1);
        EXPECT_EQ(out.substr(0, out.find("\tat")), c.expected) << c.what;
    }
}

TEST(Avm2Loader, ALoadOfAUrlFailsAsOfflineOnceTheFrameIsOver) {
    LoadingMovie m;
    m.Construct();
    // Before any load the header fields cannot be read.
    m.TraceInfo(m.a.ctor, "bytes");
    m.TraceInfo(m.a.ctor, "url");
    m.TraceInfo(m.a.ctor, "loaderURL");
    uint32_t request = m.a.b.QName("URLRequest", m.a.b.PackageNs("flash.net"));
    m.a.ctor.Op(kGetLocal0).Op(kGetProperty, m.loader);
    m.a.ctor.Op(kFindPropStrict, request).Op(kPushString, m.a.b.String("http://example.com/a.png"));
    // The URLRequest is built from one string argument, then passed to load.
    m.a.ctor.Op(kConstructProp, request, 1).Op(kCallPropVoid, m.a.b.QName("load"), 1);
    m.a.TraceString(m.a.ctor, "after load");
    // Reading width before anything has arrived throws 2099 and ends the constructor. That is why
    // the output stops there.
    m.TraceInfo(m.a.ctor, "width");
    std::string out = Play(m.a.Movie({}, 2), 2);
    EXPECT_EQ(out.substr(0, out.find("\tat")),
              "null\nnull\nfile:///test.swf\nafter load\nError: Error #2099: The loading object is not sufficiently "
              "loaded to provide this information.\n");
    // The failure comes after the first frame's exitFrame and before the second, with null
    // content.
    EXPECT_NE(out.find("exitFrame\n[IOErrorEvent type=\"ioError\" bubbles=false cancelable=false eventPhase=2 "
                       "text=\"Error #2035: URL Not Found. URL: http://example.com/a.png\"]\nnull\nexitFrame\n"),
              std::string::npos)
        << out;
}

TEST(Avm2Loader, TheMoviesOwnLoaderInfoHoldsItsBytesUncompressed) {
    As3Movie a;
    a.version = 11;
    // A movie's own loaderInfo, unlike a Loader's contentLoaderInfo, exists from the start.
    uint32_t loaderInfo = a.b.QName("loaderInfo"), bytes = a.b.QName("bytes");
    auto field = [&](Code& c, uint32_t name) { c.Op(kGetLocal0).Op(kGetProperty, loaderInfo).Op(kGetProperty, name); };
    // The signature's first byte is 'F', whatever the file was stored as, and the length
    // is the whole file's.
    a.Trace(a.ctor, [&](Code& c) {
        field(c, bytes);
        // An index read on the ByteArray needs a runtime multiname over the public namespace;
        // index 0 is the signature's first byte.
        c.PushByte(0).Op(kGetProperty, a.b.MultinameL(a.b.NsSet({a.b.PackageNs()})));
    });
    a.Trace(a.ctor, [&](Code& c) {
        field(c, bytes);
        c.Op(kGetProperty, a.b.QName("length"));
        field(c, a.b.QName("bytesTotal"));
        // This yields true only if the bytes are the whole uncompressed file, since bytesTotal
        // counts it all.
        c.Op(kStrictEquals);
    });
    a.Trace(a.ctor, [&](Code& c) { field(c, a.b.QName("url")); });
    MovieBuilder movie = a.Movie({}, 1);
    // The signature is set to the compressed form, yet the traced first byte is 70, the code for
    // 'F'.
    movie.signature = "CWS";
    EXPECT_EQ(Play(movie, 1), "70\ntrue\nfile:///test.swf\n");
}

}  // namespace

namespace {

// A movie of ActionScript 3 whose document class Child runs ctor; built as bytes to load.
Bytes ChildWithCode(const std::function<void(As3Movie&)>& ctor) {
    As3Movie child;
    // Naming the class Child and linking it to symbol 0 below makes it the loaded movie's document
    // class.
    child.main = child.b.QName("Child");
    ctor(child);
    MovieBuilder m;
    m.version = 11;
    // This gives a 2000 by 2000 twip stage, 100 by 100 pixels.
    m.frame = {0, 2000, 0, 2000};
    m.Add(abctest::FileAttributesTag(true));
    // The ABC is in the first frame, before the SymbolClass tag that binds symbol 0 to Child, so
    // the class exists when the frame is built.
    m.Add(abctest::DoAbcTag(child.Abc(), "frame1", 1)).Add(abctest::SymbolClassTag({{0, "Child"}})).Add(ShowFrame());
    return m.Build();
}

TEST(Avm2Loader, ALoadedMovieOfActionScript3RunsItsDocumentClassWithItsOwnLoaderInfo) {
    Bytes child = ChildWithCode([](As3Movie& c) {
        uint32_t loaderInfo = c.b.QName("loaderInfo");
        c.TraceString(c.ctor, "child constructed");
        // While it is made, its LoaderInfo knows nothing of it yet.
        c.Trace(c.ctor, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, loaderInfo).Op(kGetProperty, c.b.QName("content")); });
        Code onAdded;
        c.Trace(onAdded, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, loaderInfo).Op(kGetProperty, c.b.QName("url")); });
        uint32_t added = c.Method("onAdded", onAdded, 1);
        // The url is read on addedToStage. By then the loaderInfo holds the dynamic url of loaded
        // bytes.
        c.ctor.Op(kGetLocal0).Op(kPushString, c.b.String("addedToStage")).Op(kGetLocal0).Op(kGetProperty, added);
        c.ctor.Op(kCallPropVoid, c.b.QName("addEventListener"), 2);
        Code script;
        c.TraceString(script, "child frame 1");
        uint32_t frame1 = c.Method("frame1", script);
        // Frame index 0 is the first frame. Its script runs after construction and addedToStage
        // but before the loader's init.
        c.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1);
        c.ctor.Op(kCallPropVoid, c.b.QName("addFrameScript"), 2);
    });
    LoadingMovie m;
    m.Construct();
    m.LoadBytes(m.a.ctor, child);
    // Once init is heard, the content's loaderInfo is the loader's.
    Code onInit;
    m.a.Trace(onInit, [&](Code& c) {
        // Comparing with strict equality proves that the content's loaderInfo is the same object
        // as the loader's contentLoaderInfo, not a copy.
        c.Op(kGetLocal0).Op(kGetProperty, m.loader).Op(kGetProperty, m.content).Op(kGetProperty, m.a.b.QName("loaderInfo"));
        m.Info(c);
        c.Op(kStrictEquals);
    });
    uint32_t handler = m.a.Method("onInit", onInit, 1);
    m.Info(m.a.ctor);
    m.a.ctor.Op(kPushString, m.a.b.String("init")).Op(kGetLocal0).Op(kGetProperty, handler).Op(kCallPropVoid, m.listen, 2);
    std::string out = Play(m.a.Movie({}, 3), 3);
    const size_t n = child.size();
    EXPECT_EQ(out, Progress(0, n) + Progress(n, n) +
                       "exitFrame\nexitFrame\nchild constructed\nnull\nfile:///test.swf/[[DYNAMIC]]/1\nchild frame 1\n"
                       "[Event type=\"init\" bubbles=false cancelable=false eventPhase=2]\n[object Child]\ntrue\n"
                       "[Event type=\"complete\" bubbles=false cancelable=false eventPhase=2]\n[object Child]\n"
                       "exitFrame\n");
}

TEST(Avm2Loader, AMovieThatLoadsItselfAgainStopsAfterABoundedNumberOfCopies) {
    Bytes child = ChildWithCode([](As3Movie& c) {
        c.TraceString(c.ctor, "copy");
        uint32_t loader = c.b.QName("Loader", c.b.PackageNs("flash.display"));
        // The new Loader is kept in local 1 because it is used twice: once for addChild and once
        // for loadBytes.
        c.ctor.Op(kFindPropStrict, loader).Op(kConstructProp, loader, 0).Op(kSetLocal1);
        c.ctor.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, c.b.QName("addChild"), 1);
        // Each copy loads its own loaderInfo.bytes, the very bytes it was loaded from, so without
        // a limit the nesting would not end.
        c.ctor.Op(kGetLocal1).Op(kGetLocal0).Op(kGetProperty, c.b.QName("loaderInfo")).Op(kGetProperty, c.b.QName("bytes"));
        c.ctor.Op(kCallPropVoid, c.b.QName("loadBytes"), 1);
    });
    LoadingMovie m;
    m.Construct();
    m.LoadBytes(m.a.ctor, child);
    // Eighty frames leave room for far more copies than are counted. At the two frames per load
    // seen above, 16 copies come from the player's bound, not from the movie ending.
    std::string out = Play(m.a.Movie({}, 80), 80);
    size_t copies = 0;
    // Each "copy\n" is one child constructor run.
    for (size_t at = out.find("copy\n"); at != std::string::npos; at = out.find("copy\n", at + 1)) ++copies;
    EXPECT_EQ(copies, 16u);
}

TEST(Avm2Loader, TheMovieHearsInitAndCompleteOnItsOwnLoaderInfoAfterItsFirstFrame) {
    As3Movie a;
    Code onEvent;
    a.Trace(onEvent, [&](Code& c) { c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")); });
    uint32_t handler = a.Method("onEvent", onEvent, 1);
    for (const char* type : {"init", "complete"}) {
        // The listeners are added to the movie's own loaderInfo in the constructor, before
        // "constructed" is traced.
        a.ctor.Op(kGetLocal0).Op(kGetProperty, a.b.QName("loaderInfo")).Op(kPushString, a.b.String(type));
        a.ctor.Op(kGetLocal0).Op(kGetProperty, handler).Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    }
    a.TraceString(a.ctor, "constructed");
    EXPECT_EQ(Play(a.Movie({}, 3), 3), "constructed\ninit\ncomplete\n");
}

}  // namespace

namespace {

TEST(Avm2Loader, DomainsStandBelowTheSystemDomainWhichHasNoParent) {
    As3Movie a;
    uint32_t domain = a.b.QName("ApplicationDomain", a.b.PackageNs("flash.system"));
    uint32_t current = a.b.QName("currentDomain"), parent = a.b.QName("parentDomain");
    uint32_t has = a.b.QName("hasDefinition");
    // lookUp leaves d's domain on the stack and asks it for hasDefinition("flash.display.Loader").
    // Its result is true only for a domain that holds the player's classes.
    auto lookUp = [&](Code& c, const std::function<void(Code&)>& d) {
        d(c);
        c.Op(kPushString, a.b.String("flash.display.Loader")).Op(kCallProperty, has, 1);
    };
    auto currentDomain = [&](Code& c) { c.Op(kGetLex, domain).Op(kGetProperty, current); };
    // The movie's domain, its parent and the parent's parent.
    a.Trace(a.ctor, [&](Code& c) { lookUp(c, [&](Code& x) { currentDomain(x); x.Op(kGetProperty, parent); }); });
    // The movie's parent is the system domain, and its parent is null.
    a.Trace(a.ctor, [&](Code& c) { currentDomain(c); c.Op(kGetProperty, parent).Op(kGetProperty, parent); });
    // A new domain below the movie's has it as its parent; one without a parent is below
    // the system domain.
    a.Trace(a.ctor, [&](Code& c) {
        c.Op(kFindPropStrict, domain);
        currentDomain(c);
        // The new domain's parent is the movie's domain, then the system domain, then null. Three
        // steps are needed to reach null.
        c.Op(kConstructProp, domain, 1).Op(kGetProperty, parent).Op(kGetProperty, parent).Op(kGetProperty, parent);
    });
    a.Trace(a.ctor, [&](Code& c) {
        // A domain made without a parent has the system domain as its parent, and null above that.
        c.Op(kFindPropStrict, domain).Op(kConstructProp, domain, 0).Op(kGetProperty, parent).Op(kGetProperty, parent);
    });
    // Anything else as the parent is refused.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kFindPropStrict, domain).PushByte(3).Op(kConstructProp, domain, 1); });
    std::string out = Play(a.Movie({}, 1), 1);
    EXPECT_EQ(out.substr(0, out.find("\tat")),
              "true\nnull\nnull\nnull\nTypeError: Error #1034: Type Coercion failed: cannot convert 3 to "
              "flash.system.ApplicationDomain.\n");
}

}  // namespace

namespace {

TEST(Avm2Loader, TheMoviesLoaderInfoTakesListenersForUncaughtErrors) {
    As3Movie a;
    uint32_t events = a.b.QName("uncaughtErrorEvents"), loaderInfo = a.b.QName("loaderInfo");
    Code onError;
    // The handler's body is empty; the test only needs a listener to exist.
    uint32_t handler = a.Method("onError", onError, 1);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, loaderInfo).Op(kGetProperty, events).Op(kPushString, a.b.String("uncaughtError"));
    a.ctor.Op(kGetLocal0).Op(kGetProperty, handler).Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    a.Trace(a.ctor, [&](Code& c) {
        c.Op(kGetLocal0).Op(kGetProperty, loaderInfo).Op(kGetProperty, events);
        c.Op(kPushString, a.b.String("uncaughtError")).Op(kCallProperty, a.b.QName("hasEventListener"), 1);
    });
    a.Trace(a.ctor, [&](Code& c) {
        New(a, c, "flash.events", "UncaughtErrorEvent", {});
        // Stack: event, type; swap; the event's cancelable. kAdd joins the string "uncaughtError"
        // and the boolean true into "uncaughtErrortrue".
        c.Op(kDup).Op(kGetProperty, a.b.QName("type")).Op(kSwap).Op(kGetProperty, a.b.QName("cancelable")).Op(kAdd);
    });
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "true\nuncaughtErrortrue\n");
}

}  // namespace

// A loaded movie of two frames whose character ids the loading movie uses for other
// characters: frame 1 shows a red square at (0, 0), frame 2 a blue one at (20, 0) instead.
// With code, its document class (of ctor) links to symbol 0.
Bytes TwoFrameChild(int version, bool actionScript3, const std::function<void(As3Movie&)>& ctor = nullptr) {
    MovieBuilder m;
    m.version = static_cast<uint8_t>(version);
    m.frame = {0, 2000, 0, 2000};
    if (actionScript3) m.Add(abctest::FileAttributesTag(true));
    // Squares of 200 twips are 10 pixels. The second starts at 400 twips, so it covers pixels 20
    // to 29, where (25, 5) is tested.
    m.Add(RectangleShape(1, 0, 0, 200, 200, kRed)).Add(RectangleShape(2, 400, 0, 200, 200, RGBA{0, 0, 255, 255}));
    Place p;
    p.characterId = 1;
    // Place is reused for frame 2 with only the character id changed, after RemoveObject2(1)
    // clears what frame 1 placed.
    m.Add(PlaceObject2(p));
    // With ctor, the ABC and the SymbolClass link go into frame 1, ahead of its ShowFrame.
    if (ctor) {
        As3Movie child;
        child.main = child.b.QName("Child");
        ctor(child);
        m.Add(abctest::DoAbcTag(child.Abc(), "frame1", 1)).Add(abctest::SymbolClassTag({{0, "Child"}}));
    }
    m.Add(ShowFrame());
    p.characterId = 2;
    m.Add(RemoveObject2(1)).Add(PlaceObject2(p)).Add(ShowFrame());
    return m.Build();
}

TEST(Avm2Loader, ALoadedMovieShowsItsOwnCharactersAndPlaysItsTimeline) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"a movie of ActionScript 1 and 2", TwoFrameChild(8, false)},
        {"a movie of ActionScript 3 without code", TwoFrameChild(11, true)},
        {"a movie of ActionScript 3 with a document class", TwoFrameChild(11, true, [](As3Movie&) {})},
    };
    for (const Case& c : cases) {
        LoadingMovie m;
        m.Construct();
        m.LoadBytes(m.a.ctor, c.bytes);
        // The loading movie's own characters 1 and 2 are green and never placed.
        MovieBuilder movie = m.a.Movie({RectangleShape(1, 0, 0, 800, 400, RGBA{0, 255, 0, 255}),
                                        RectangleShape(2, 0, 0, 800, 400, RGBA{0, 255, 0, 255})},
                                       4);
        testsupport::TempDir dir;
        flash::TFlashPlayer player;
        // The stage is 200 by 100, so both test points (5, 5) and (25, 5) fall on the child's
        // squares.
        player.SetSize(200, 100);
        flashtest::Load(player, dir, movie);
        auto at = [&](int x, int y) { return flashtest::PixelAt(flashtest::Paint(player), x, y); };
        // White at first: neither the content nor any of the loading movie's characters are shown
        // yet.
        EXPECT_EQ(at(5, 5), 0xFFFFFFu) << c.what << ": nothing before the content arrives";
        player.AdvanceFrame();
        EXPECT_EQ(at(5, 5), 0xFF0000u) << c.what << ": its first frame";
        EXPECT_EQ(at(25, 5), 0xFFFFFFu) << c.what;
        player.AdvanceFrame();
        EXPECT_EQ(at(5, 5), 0xFFFFFFu) << c.what << ": its second frame";
        EXPECT_EQ(at(25, 5), 0x0000FFu) << c.what;
        player.AdvanceFrame();
        // A third advance shows red again because the child's two-frame timeline loops.
        EXPECT_EQ(at(5, 5), 0xFF0000u) << c.what << ": looped to its first frame";
    }
}

TEST(Avm2Loader, ALoadedMoviesScriptsSeeItsTimelineChildrenAndFrames) {
    Bytes child = TwoFrameChild(11, true, [](As3Movie& c) {
        uint32_t getChildAt = c.b.QName("getChildAt");
        // Its first frame's objects are there once its constructor runs: shapes, of its own
        // character 1 (a sprite in the loading movie).
        c.Trace(c.ctor, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, c.b.QName("numChildren")); });
        // getChildAt(0) must print a Shape. Character 1 in the loading movie is a sprite, so the
        // wrong lookup would show as a different object.
        c.Trace(c.ctor, [&](Code& x) { x.Op(kGetLocal0).PushByte(0).Op(kCallProperty, getChildAt, 1); });
        Code script;
        c.TraceString(script, "child frame 2");
        c.Trace(script, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, c.b.QName("currentFrame")); });
        // Its objects have its root as theirs.
        c.Trace(script, [&](Code& x) {
            x.Op(kGetLocal0).PushByte(0).Op(kCallProperty, getChildAt, 1).Op(kGetProperty, c.b.QName("root"));
            x.Op(kGetLocal0).Op(kStrictEquals);
        });
        uint32_t frame2 = c.Method("frame2", script);
        // Frame index 1 is the second frame. Its script traces currentFrame 2 and checks that the
        // child's shape has the Child as its root.
        c.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2);
        c.ctor.Op(kCallPropVoid, c.b.QName("addFrameScript"), 2);
    });
    LoadingMovie m;
    m.Construct();
    m.LoadBytes(m.a.ctor, child);
    // DefineSprite(1, ...) gives the loading movie a character 1 of another kind, to catch id
    // lookups in the wrong movie.
    std::string out = Play(m.a.Movie({DefineSprite(1, 1, {ShowFrame()})}, 4), 4);
    EXPECT_NE(out.find("exitFrame\n1\n[object Shape]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[object Child]\nchild frame 2\n2\ntrue\nexitFrame\n"), std::string::npos) << out;
}

TEST(Avm2Loader, ALoadedMovieOfActionScript1TakesTheMouseAsAWholeThroughItsLoader) {
    // The child shows a button of a red square at (0, 0).
    MovieBuilder child;
    child.version = 8;
    child.frame = {0, 2000, 0, 2000};
    Place button;
    button.characterId = 2;
    ButtonRecord square;
    // The square is in all four button states, including the hit test, so clicks on it reach the
    // button.
    square.states = ButtonRecord::Up | ButtonRecord::Over | ButtonRecord::Down | ButtonRecord::HitTest;
    square.characterId = 1;
    child.Add(RectangleShape(1, 0, 0, 200, 200, kRed)).Add(DefineButton2(2, {square}));
    child.Add(PlaceObject2(button)).Add(ShowFrame());
    LoadingMovie m;
    m.Construct();
    m.LoadBytes(m.a.ctor, child.Build());
    Code onClick;
    m.a.Trace(onClick, [&](Code& c) { c.Op(kGetLocal1).Op(kGetProperty, m.a.b.QName("target")); });
    uint32_t handler = m.a.Method("onClick", onClick, 1);
    // The click listener is on the Loader itself, not on anything inside the ActionScript 1 movie.
    m.a.ctor.Op(kGetLocal0).Op(kGetProperty, m.loader).Op(kPushString, m.a.b.String("click"));
    m.a.ctor.Op(kGetLocal0).Op(kGetProperty, handler).Op(kCallPropVoid, m.listen, 2);
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    // Traces are collected here because the player is driven by hand rather than through Play.
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    player.SetSize(200, 100);
    flashtest::Load(player, dir, m.a.Movie({}, 3));
    player.AdvanceFrame();
    // Load-time traces are dropped so that only the click's output is compared.
    out.clear();
    player.MouseDown(5, 5);
    player.MouseUp(5, 5);
    EXPECT_EQ(out, "[object Loader]\n") << "its button is hit; the Loader, not an object of the older movie, hears the click";
    out.clear();
    // (150, 50) lies outside the child's 10 by 10 pixel square, so no click should be heard.
    player.MouseDown(150, 50);
    player.MouseUp(150, 50);
    EXPECT_EQ(out, "") << "nothing of it lies there";
}
