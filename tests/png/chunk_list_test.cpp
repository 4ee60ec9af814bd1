// The chunk list's placement rules and the registry of chunk classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png/ancillary_chunks.h"
#include "png/chunk_list.h"
#include "png/end_chunk.h"
#include "png/header_chunk.h"
#include "png/idat_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png/text_chunks.h"

namespace {

using namespace png;

// Collects each chunk's name in list order through Count and ChunkAt, so a test can compare a
// whole layout against one vector.
std::vector<std::string> Names(const TPNGList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.ChunkAt(i)->Name());
    return names;
}

// A list of the named standard chunks, in order.
void Fill(TPngPicture& picture, const std::vector<std::string>& names)
{
    // Dropping every chunk first makes the picture hold exactly the given names. Each chunk is
    // created by name and appended without placement checks, so tests can build layouts such as
    // IDAT before IHDR or no IEND, which AddChunkByClass would not produce.
    picture.DropAllChunks();
    for (const std::string& n : names)
        picture.ChunkList().Append(CreateChunkForName(picture, MakeChunkName(n)));
}

// Each case starts from a fresh picture holding `before`, adds one chunk by class, and expects a
// chunk of that class back and the list to read `after`. tRNS goes after PLTE, else before IDAT,
// else after IHDR. gAMA goes straight after IHDR. Text chunks go right before IEND, and a second
// text chunk is accepted.
TEST(ChunkList, AddChunkByClassPlacesEachKind)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        const TChunkClass* added;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"tRNS after PLTE", {"IHDR", "PLTE", "IDAT", "IEND"}, &TChunktRNS::Class(),
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}},
        {"tRNS before IDAT without PLTE", {"IHDR", "IDAT", "IEND"}, &TChunktRNS::Class(),
         {"IHDR", "tRNS", "IDAT", "IEND"}},
        {"tRNS after IHDR without PLTE and IDAT", {"IHDR", "tEXt", "IEND"}, &TChunktRNS::Class(),
         {"IHDR", "tRNS", "tEXt", "IEND"}},
        {"gAMA right after IHDR", {"IHDR", "PLTE", "IDAT", "IEND"}, &TChunkgAMA::Class(),
         {"IHDR", "gAMA", "PLTE", "IDAT", "IEND"}},
        {"tEXt right before IEND", {"IHDR", "IDAT", "IEND"}, &TChunktEXt::Class(),
         {"IHDR", "IDAT", "tEXt", "IEND"}},
        {"zTXt right before IEND", {"IHDR", "IDAT", "tIME", "IEND"}, &TChunkzTXt::Class(),
         {"IHDR", "IDAT", "tIME", "zTXt", "IEND"}},
        {"a second tEXt is allowed", {"IHDR", "IDAT", "tEXt", "IEND"}, &TChunktEXt::Class(),
         {"IHDR", "IDAT", "tEXt", "tEXt", "IEND"}},
    };
    for (const Case& c : cases) {
        TPngPicture picture;
        Fill(picture, c.before);
        TChunk* added = picture.ChunkList().AddChunkByClass(*c.added);
        EXPECT_EQ(&added->ClassOf(), c.added) << c.what;
        EXPECT_EQ(Names(picture.ChunkList()), c.after) << c.what;
    }
}

// Critical chunks, and a second gAMA or tRNS, are refused with kExistentCriticalChunk. A list that
// is empty or lacks IHDR or IEND is refused with kInvalidImageForNewChunk.
TEST(ChunkList, AddChunkByClassRefusals)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        const TChunkClass* added;
        const char* message;
    };
    const Case cases[] = {
        {"IHDR", {"IHDR", "IDAT", "IEND"}, &TChunkIHDR::Class(), messages::kExistentCriticalChunk},
        {"IDAT", {"IHDR", "IDAT", "IEND"}, &TChunkIDAT::Class(), messages::kExistentCriticalChunk},
        {"PLTE", {"IHDR", "IDAT", "IEND"}, &TChunkPLTE::Class(), messages::kExistentCriticalChunk},
        {"IEND", {"IHDR", "IDAT", "IEND"}, &TChunkIEND::Class(), messages::kExistentCriticalChunk},
        {"second gAMA", {"IHDR", "gAMA", "IDAT", "IEND"}, &TChunkgAMA::Class(), messages::kExistentCriticalChunk},
        {"second tRNS", {"IHDR", "tRNS", "IDAT", "IEND"}, &TChunktRNS::Class(), messages::kExistentCriticalChunk},
        {"empty list", {}, &TChunktEXt::Class(), messages::kInvalidImageForNewChunk},
        {"no IEND", {"IHDR", "IDAT"}, &TChunktRNS::Class(), messages::kInvalidImageForNewChunk},
        {"no IHDR", {"IDAT", "IEND"}, &TChunkgAMA::Class(), messages::kInvalidImageForNewChunk},
    };
    for (const Case& c : cases) {
        TPngPicture picture;
        Fill(picture, c.before);
        // ADD_FAILURE records the acceptance without leaving the loop, so the layout check below
        // still runs for that case.
        try {
            picture.ChunkList().AddChunkByClass(*c.added);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EPngError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
        // This runs whether or not the add threw, and a refusal must not leave a half-added chunk
        // behind.
        EXPECT_EQ(Names(picture.ChunkList()), c.before) << c.what << ": a refusal leaves the list alone";
    }
}

// Exact names map to their registered classes. Unknown names, and names differing only in letter
// case, get the plain TChunk class. In every case the chunk keeps the name it was given and
// belongs to the picture.
TEST(ChunkList, CreateChunkForNameUsesTheRegisteredClassOrAPlainChunk)
{
    struct Case {
        const char* name;
        const TChunkClass* cls;
    };
    const Case cases[] = {
        {"IHDR", &TChunkIHDR::Class()}, {"IDAT", &TChunkIDAT::Class()}, {"IEND", &TChunkIEND::Class()},
        {"PLTE", &TChunkPLTE::Class()}, {"tRNS", &TChunktRNS::Class()}, {"gAMA", &TChunkgAMA::Class()},
        {"tIME", &TChunktIME::Class()}, {"tEXt", &TChunktEXt::Class()}, {"zTXt", &TChunkzTXt::Class()},
        {"TEXT", &TChunk::Class()},  // names match case-sensitively
        {"sRGB", &TChunk::Class()},  {"IHDr", &TChunk::Class()},
    };
    TPngPicture picture;
    for (const Case& c : cases) {
        // The chunk is never added to the list; the unique_ptr alone owns it and frees it at the
        // end of each iteration.
        std::unique_ptr<TChunk> chunk = CreateChunkForName(picture, MakeChunkName(c.name));
        EXPECT_EQ(&chunk->ClassOf(), c.cls) << c.name;
        EXPECT_EQ(chunk->Name(), c.name);
        EXPECT_EQ(&chunk->OwnerImage(), &picture);
    }
}

// The scan starts at index 0 and matches subclasses. Asking for tEXt therefore returns the zTXt at
// index 1 before the real tEXt at 2, and asking for TChunk returns the IHDR at 0.
TEST(ChunkList, ChunkOfClassFindsDerivedClassesFromTheStart)
{
    TPngPicture picture;
    Fill(picture, {"IHDR", "zTXt", "tEXt", "IDAT", "IEND"});
    const TPNGList& list = picture.ChunkList();
    EXPECT_EQ(list.ChunkOfClass(TChunktEXt::Class()), list.ChunkAt(1)) << "a zTXt is a tEXt";
    EXPECT_EQ(list.ChunkOfClass(TChunkzTXt::Class()), list.ChunkAt(1));
    EXPECT_EQ(list.ChunkOfClass(TChunk::Class()), list.ChunkAt(0)) << "every chunk is a TChunk";
    EXPECT_EQ(list.ChunkOf<TChunktRNS>(), nullptr);
}

// Valid positions are 0 to Count-1. Index 3 in a three-chunk list is refused by ChunkAt, InsertAt
// and PutAt alike, and a refused insert leaves ownership with the caller.
TEST(ChunkList, PositionalOperationsStayInsideTheList)
{
    TPngPicture picture;
    Fill(picture, {"IHDR", "IDAT", "IEND"});
    TPNGList& list = picture.ChunkList();
    std::unique_ptr<TChunk> extra = CreateChunkForName(picture, MakeChunkName("tEXt"));
    EXPECT_EQ(list.ChunkAt(-1), nullptr);
    EXPECT_EQ(list.ChunkAt(3), nullptr);
    EXPECT_FALSE(list.InsertAt(3, extra)) << "InsertAt never appends";
    EXPECT_FALSE(list.PutAt(3, extra));
    ASSERT_NE(extra, nullptr) << "a refused chunk stays with the caller";
    // The raw pointer is taken before insertion so the chunk stays reachable once the list owns
    // it; Extract later hands that same object back.
    TChunk* raw = extra.get();
    EXPECT_TRUE(list.InsertAt(2, extra));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "IEND"}));
    // IndexInList reports the chunk's current position. After Extract it reports -1, and a second
    // Extract of the same chunk finds nothing.
    EXPECT_EQ(raw->IndexInList(), 2);
    std::unique_ptr<TChunk> taken = list.Extract(raw);
    EXPECT_EQ(taken.get(), raw);
    EXPECT_EQ(raw->IndexInList(), -1);
    EXPECT_EQ(list.Extract(raw), nullptr) << "absent";
    EXPECT_EQ(Names(list), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

// A chunk outside the list still looks at its owner picture's list. HeaderOf gives nullptr on an
// empty list. It throws EConvertError when chunk 0 is not an IHDR, even though an IHDR sits at
// index 1. The picture then reports no header either.
TEST(ChunkList, HeaderOfIsChunkZero)
{
    TPngPicture picture;
    std::unique_ptr<TChunk> loose = CreateChunkForName(picture, MakeChunkName("tEXt"));
    EXPECT_EQ(loose->HeaderOf(), nullptr) << "empty list";
    Fill(picture, {"IDAT", "IHDR", "IEND"});
    EXPECT_THROW(loose->HeaderOf(), platform::EConvertError) << "another class at position 0";
    EXPECT_THROW(picture.HeaderChunk(), EPNGHeaderNotPresent);
    EXPECT_FALSE(picture.HasHeaderChunk());
    Fill(picture, {"IHDR", "IDAT", "IEND"});
    EXPECT_EQ(loose->HeaderOf(), picture.ChunkList().ChunkAt(0));
}

}  // namespace
