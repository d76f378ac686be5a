#pragma once
// Buffers for log lines on their way to the writer thread, carved from
// 8192-byte blocks; a block is reused once every buffer cut from it is back.
// A line longer than a block gets a block of its own.
#include "base/CriticalSection.h"
#include <cstddef>
#include <vector>

class CLineBufferPool {
public:
    CLineBufferPool() = default;
    ~CLineBufferPool();
    CLineBufferPool(const CLineBufferPool&) = delete;
    CLineBufferPool& operator=(const CLineBufferPool&) = delete;

    static constexpr size_t kBlockBytes = 8192;

    // Room for chars characters; give it back with Release.
    wchar_t* Acquire(size_t chars);
    void Release(wchar_t* buffer);
    size_t BlockCount(); // blocks allocated so far (for tests)

private:
    struct Block;
    struct Header {
        Block* block;
    };
    Block* TakeBlock(size_t bytes);

    CCriticalSection m_lock;
    Block* m_current = nullptr;
    std::vector<Block*> m_free;
    std::vector<Block*> m_all;
};

CLineBufferPool& LogLinePool();
