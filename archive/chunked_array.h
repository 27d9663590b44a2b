#pragma once
// A growable array whose elements never move: it grows by whole blocks, and the block
// table grows by one entry per block. Addresses handed out by GetItem stay valid across
// later Add and Clear calls until the array is destroyed.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace tarnwick {

// A heap array and its element count. The chunked array owns and frees what these point to.
template <typename T>
struct Vorn_Array {
    T* data = nullptr;
    int32_t length = 0;
};

// The block table has the same shape as a block.
template <typename U>
using Vorn_String = Vorn_Array<U>;

template <typename T>
class Vorn_CSDinamic_Array {
public:
    static constexpr int32_t kBlockSize = 64;

    Vorn_CSDinamic_Array() = default;
    ~Vorn_CSDinamic_Array() {
        // Every slot of every block is destroyed, also those past count.
        for (int32_t b = 0; b < blocks.length; ++b) delete[] blocks.data[b].data;
        std::free(blocks.data);
    }
    Vorn_CSDinamic_Array(const Vorn_CSDinamic_Array&) = delete;
    Vorn_CSDinamic_Array& operator=(const Vorn_CSDinamic_Array&) = delete;

    // Appends `item`; 0 done, 1 when the memory for a new block could not be had (nothing changes).
    int Add(T item) {
        if (count == capacity && !AddBlock()) return 1;
        *GetItem(count) = std::move(item);
        ++count;
        return 0;
    }

    // Makes room for `extra` more elements so that as many Adds cannot fail; false without memory.
    bool Reserve(int64_t extra) {
        while (static_cast<int64_t>(capacity) - count < extra)
            if (!AddBlock()) return false;
        return true;
    }

    // No bounds test: 0 <= i < Count().
    T* GetItem(int32_t i) { return &blocks.data[i / blockSize].data[i % blockSize]; }
    const T* GetItem(int32_t i) const { return &blocks.data[i / blockSize].data[i % blockSize]; }

    // Blocks and their old contents stay for reuse by later Adds.
    void Clear() { count = 0; }

    int32_t Count() const { return count; }
    int32_t Capacity() const { return capacity; }
    int32_t BlockSize() const { return blockSize; }
    int32_t BlockCount() const { return blocks.length; }

private:
    bool AddBlock() {
        if (capacity > INT32_MAX - blockSize) return false;
        T* block = new (std::nothrow) T[blockSize];
        if (!block) return false;
        // realloc moves the table by one entry as a copy would, but large tables are
        // remapped rather than copied: a long listing would otherwise take quadratic time.
        static_assert(std::is_trivially_copyable_v<Vorn_Array<T>>);
        auto* table = static_cast<Vorn_Array<T>*>(
            std::realloc(static_cast<void*>(blocks.data), sizeof(Vorn_Array<T>) * (blocks.length + 1)));
        if (!table) {
            delete[] block;
            return false;
        }
        table[blocks.length] = {block, blockSize};
        blocks.data = table;
        ++blocks.length;
        capacity += blockSize;
        return true;
    }

    Vorn_String<Vorn_Array<T>> blocks;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t blockSize = kBlockSize;
};

}  // namespace tarnwick
