// The chunk-class registry: which class reads a chunk of a given name.
#include <vector>

#include "png/ancillary_chunks.h"
#include "png/end_chunk.h"
#include "png/chunk.h"
#include "png/header_chunk.h"
#include "png/idat_chunk.h"
#include "png/palette_chunks.h"
#include "png/text_chunks.h"

namespace png {

namespace {

// Class pointers in registration order; FindClass takes the first match, so an earlier class wins
// over a later one with the same chunk name.
struct Registry {
    std::vector<const TChunkClass*> classes;
};

void AddStandardClasses(Registry& r)
{
    for (const TChunkClass* c :
         {&TChunkIEND::Class(), &TChunkIHDR::Class(), &TChunkIDAT::Class(), &TChunkPLTE::Class(),
          &TChunkgAMA::Class(), &TChunktRNS::Class(), &TChunktIME::Class(), &TChunktEXt::Class(),
          &TChunkzTXt::Class()})
        r.classes.push_back(c);
}

// Filled with the standard classes on first use, as the unit's start-up did.
Registry& TheRegistry()
{
    // A function-local static, so the standard classes are added exactly once, on the first lookup
    // or registration.
    static Registry registry = [] {
        Registry r;
        AddStandardClasses(r);
        return r;
    }();
    return registry;
}

// The four name bytes are compared with ChunkName, so a class whose derived name is not four
// letters long never matches.
const TChunkClass* FindClass(const TChunkName& name)
{
    const std::string_view wanted(name.data(), 4);
    for (const TChunkClass* c : TheRegistry().classes)
        if (c->ChunkName() == wanted)
            return c;
    return nullptr;
}

}  // namespace

// Appended, so a class registered for a name that is already present is shadowed by the earlier
// one.
void RegisterChunkClass(const TChunkClass& cls) { TheRegistry().classes.push_back(&cls); }

// A second call adds duplicates after the first entries; lookups are unchanged because the first
// match wins.
void RegisterStandardChunks() { AddStandardClasses(TheRegistry()); }

// The initialiser does not run again, so after this call every name gives a plain TChunk until
// classes are registered anew.
void FreeChunkRegistry() { TheRegistry().classes.clear(); }

std::unique_ptr<TChunk> CreateChunkForName(TPngPicture& owner, const TChunkName& name)
{
    const TChunkClass* cls = FindClass(name);
    // An unknown name gets a base TChunk, which keeps its data as raw bytes.
    std::unique_ptr<TChunk> chunk = cls != nullptr ? cls->Create(owner) : std::make_unique<TChunk>(owner);
    // The name is set after construction, which is how a base TChunk gets its name.
    chunk->SetNameBytes(name);
    return chunk;
}

bool IsRegisteredChunkName(const TChunkName& name) { return FindClass(name) != nullptr; }

}  // namespace png
