#pragma once
// The script objects of flash.display.Loader and LoaderInfo. A Loader shows what it
// loaded as its one child; its LoaderInfo tells scripts how far the load got.
#include <cstdint>
#include <string>

#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

// Where the movie itself says it was opened from: the name the reference player gives a
// local movie, so that scripts comparing URLs see what they saw there.
inline constexpr char kMovieUrl[] = "file:///test.swf";

class LoaderInfoObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    Value loader;        // the Loader, or null for the movie's own
    Value content;       // the loaded display object once init was heard, else null
    Value bytes;         // a ByteArray once loading began, else null
    Value parameters;    // made on first use
    Value sharedEvents;  // made on first use
    Value uncaughtErrorEvents;  // made on first use
    double bytesLoaded = 0, bytesTotal = 0;
    std::string url;          // empty: null
    std::string contentType;  // empty: null
    bool ready = false;       // the header is known: size, rate and versions may be read
    int32_t width = 0, height = 0, swfVersion = 0, actionScriptVersion = 0;
    double frameRate = 0;
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

class LoaderObject final : public DisplayObjectObject {
public:
    using DisplayObjectObject::DisplayObjectObject;
    Value info;             // its LoaderInfoObject
    uint64_t loadCount = 0;  // tells a finished load from one a later call replaced
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

// A new LoaderInfo (not yet loading anything) for a Loader, or for the movie itself when
// loader is null.
Ref<LoaderInfoObject> NewLoaderInfo(Machine& m, LoaderObject* loader);

// A new BitmapData holding pixels (bitmap_classes.cpp).
Value NewBitmapDataValue(Machine& m, std::shared_ptr<BitmapData> pixels);

}  // namespace flash::avm2
