#pragma once
// The chunks of one picture in file order. The list owns its chunks; positions may
// hold no chunk while a copy is being assembled (Resize, then PutAt).
#include <memory>
#include <vector>

#include "png/chunk.h"

namespace png {

class TPngPicture;

class TPNGList {
public:
    explicit TPNGList(TPngPicture& owner) : owner_(&owner) {}

    TPngPicture& OwnerImage() const { return *owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // None for a position outside 0 to Count - 1.
    TChunk* ChunkAt(int index) const;

    void Append(std::unique_ptr<TChunk> chunk);
    // Replaces the chunk at index; nothing (the chunk stays with the caller) outside the list.
    bool PutAt(int index, std::unique_ptr<TChunk>& chunk);
    // Inserts before the chunk at index; never appends: nothing happens (the chunk stays
    // with the caller) when index is not below Count.
    bool InsertAt(int index, std::unique_ptr<TChunk>& chunk);
    // Grows with empty positions or shrinks, freeing what falls off the end.
    void Resize(int count);
    // Takes the chunk out of its last position; none when the list does not hold it.
    std::unique_ptr<TChunk> Extract(const TChunk* chunk);
    void Clear() { items_.clear(); }

    // The first chunk from position 0 of this class or of one derived from it.
    TChunk* ChunkOfClass(const TChunkClass& cls) const;
    template <class T>
    T* ChunkOf() const
    {
        return static_cast<T*>(ChunkOfClass(T::Class()));
    }

    // Creates a chunk of the class and places it: gAMA right after IHDR; tRNS right after
    // PLTE, else right before IDAT, else right after IHDR; anything else right before IEND.
    // IHDR, IDAT, PLTE, IEND, a second gAMA or tRNS, and a list without IHDR or IEND are
    // refused with EPngError before anything is created.
    TChunk* AddChunkByClass(const TChunkClass& cls);
    template <class T>
    T* AddChunkByClass()
    {
        return static_cast<T*>(AddChunkByClass(T::Class()));
    }

private:
    int IndexOfClass(const TChunkClass& cls) const;

    TPngPicture* owner_;
    std::vector<std::unique_ptr<TChunk>> items_;
};

}  // namespace png
