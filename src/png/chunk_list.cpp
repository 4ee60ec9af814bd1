/*
 * Holds a picture's chunks as owned pointers in file order, with positional access, insertion,
 * extraction and lookup by class. PutAt and InsertAt take the chunk by reference and move it out
 * only on success, so a failed call leaves it with the caller; AddChunkByClass relies on this to
 * fall back to Append. Class lookups use IsA, so they also match derived classes, and
 * AddChunkByClass uses them to decide which chunks may be added and where.
 */
#include "png/chunk_list.h"

#include "png/ancillary_chunks.h"
#include "png/end_chunk.h"
#include "png/header_chunk.h"
#include "png/idat_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"

namespace png {

TChunk* TPNGList::ChunkAt(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

void TPNGList::Append(std::unique_ptr<TChunk> chunk) { items_.push_back(std::move(chunk)); }

bool TPNGList::PutAt(int index, std::unique_ptr<TChunk>& chunk)
{
    if (index < 0 || index >= Count())
        return false;
    // The replaced chunk is freed when its pointer is overwritten.
    items_[static_cast<size_t>(index)] = std::move(chunk);
    return true;
}

bool TPNGList::InsertAt(int index, std::unique_ptr<TChunk>& chunk)
{
    if (index < 0 || index >= Count())
        return false;
    // The index check above means an index equal to Count is refused rather than appended.
    items_.insert(items_.begin() + index, std::move(chunk));
    return true;
}

void TPNGList::Resize(int count) { items_.resize(static_cast<size_t>(count < 0 ? 0 : count)); }

std::unique_ptr<TChunk> TPNGList::Extract(const TChunk* chunk)
{
    // The search runs backwards, so when the same pointer sits at two positions the later one is
    // taken. The null test keeps a null argument from matching an empty position.
    for (size_t i = items_.size(); i-- > 0;) {
        if (items_[i].get() == chunk && chunk != nullptr) {
            std::unique_ptr<TChunk> taken = std::move(items_[i]);
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            return taken;
        }
    }
    return nullptr;
}

int TPNGList::IndexOfClass(const TChunkClass& cls) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && items_[i]->IsA(cls))
            return static_cast<int>(i);
    return -1;
}

TChunk* TPNGList::ChunkOfClass(const TChunkClass& cls) const
{
    int i = IndexOfClass(cls);
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

TChunk* TPNGList::AddChunkByClass(const TChunkClass& cls)
{
    // These chunks are refused even when the list has none of them.
    if (&cls == &TChunkIHDR::Class() || &cls == &TChunkIDAT::Class() || &cls == &TChunkPLTE::Class() ||
        &cls == &TChunkIEND::Class())
        RaisePngError<EPngError>(messages::kExistentCriticalChunk);
    // The check compares the exact class, so at most one gAMA and one tRNS can be added through
    // here.
    if ((&cls == &TChunkgAMA::Class() && ChunkOfClass(TChunkgAMA::Class()) != nullptr) ||
        (&cls == &TChunktRNS::Class() && ChunkOfClass(TChunktRNS::Class()) != nullptr))
        RaisePngError<EPngError>(messages::kExistentCriticalChunk);
    const int iend = IndexOfClass(TChunkIEND::Class());
    const int ihdr = IndexOfClass(TChunkIHDR::Class());
    // Both are needed, because every insertion position is measured from one of them.
    if (iend < 0 || ihdr < 0)
        RaisePngError<EPngError>(messages::kInvalidImageForNewChunk);

    int position;
    if (&cls == &TChunkgAMA::Class()) {
        position = ihdr + 1;
    } else if (&cls == &TChunktRNS::Class()) {
        const int plte = IndexOfClass(TChunkPLTE::Class());
        const int idat = IndexOfClass(TChunkIDAT::Class());
        // With IHDR 0, PLTE 1, IDAT 2 and IEND 3, tRNS goes to 2. With IHDR 0, IDAT 1 and IEND 2,
        // it goes to 1, before IDAT.
        position = plte >= 0 ? plte + 1 : idat >= 0 ? idat : ihdr + 1;
    } else {
        position = iend;
    }

    // The chunk is created only after every check has passed, so a refusal allocates nothing.
    std::unique_ptr<TChunk> chunk = cls.Create(*owner_);
    TChunk* added = chunk.get();
    // A list whose IHDR stands last (after IEND) has no place after it; append then.
    if (!InsertAt(position, chunk))
        Append(std::move(chunk));
    return added;
}

}  // namespace png
