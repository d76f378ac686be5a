/*
 * Hands out wchar_t buffers cut one after another from shared blocks, each preceded by a Header
 * pointing back to its block so that Release can find it. Each block counts its outstanding
 * buffers. When that count reaches zero, an oversized block is deleted, and an ordinary block goes
 * to the free list unless it is current; the current block is rewound by Acquire when it runs out
 * of room. m_lock guards all of this state, and ordinary blocks stay in m_all until the pool is
 * destroyed.
 */
#include "logs/LineBufferPool.h"
#include <algorithm>
#include <memory>

struct CLineBufferPool::Block {
    std::unique_ptr<unsigned char[]> bytes;
    size_t capacity;
    size_t used = 0;
    // The number of buffers handed out and not yet released.
    size_t outstanding = 0;
    bool oversized;
};

CLineBufferPool::~CLineBufferPool()
{
    for (Block* block : m_all)
        delete block;
}

CLineBufferPool::Block* CLineBufferPool::TakeBlock(size_t bytes)
{
    // Free blocks hold only kBlockBytes, so a larger request always gets a new block.
    if (bytes <= kBlockBytes && !m_free.empty()) {
        Block* block = m_free.back();
        m_free.pop_back();
        return block;
    }
    auto* block = new Block{std::make_unique<unsigned char[]>(std::max(bytes, kBlockBytes)),
                            std::max(bytes, kBlockBytes), 0, 0, bytes > kBlockBytes};
    m_all.push_back(block);
    return block;
}

wchar_t* CLineBufferPool::Acquire(size_t chars)
{
    // Header, then the characters, rounded up to keep headers aligned.
    size_t bytes = sizeof(Header) + chars * sizeof(wchar_t);
    // In a 64-bit build, 5 chars need 8 + 10 = 18 bytes, which rounds up to 24.
    bytes = (bytes + alignof(Header) - 1) / alignof(Header) * alignof(Header);
    CLockGuard guard(m_lock);
    Block* block;
    if (bytes > kBlockBytes) {
        block = TakeBlock(bytes);
    } else {
        if (!m_current || m_current->capacity - m_current->used < bytes) {
            // A full current block with nothing outstanding is rewound in place instead of taking
            // another block.
            if (m_current && m_current->outstanding == 0) {
                m_current->used = 0;
            } else {
                m_current = TakeBlock(bytes);
            }
        }
        block = m_current;
    }
    auto* header = reinterpret_cast<Header*>(block->bytes.get() + block->used);
    header->block = block;
    block->used += bytes;
    ++block->outstanding;
    return reinterpret_cast<wchar_t*>(header + 1);
}

void CLineBufferPool::Release(wchar_t* buffer)
{
    if (!buffer)
        return;
    Block* block = (reinterpret_cast<Header*>(buffer) - 1)->block;
    CLockGuard guard(m_lock);
    if (--block->outstanding != 0)
        return;
    if (block->oversized) {
        m_all.erase(std::find(m_all.begin(), m_all.end(), block));
        delete block;
    } else if (block != m_current) {
        block->used = 0;
        m_free.push_back(block);
    }
}

size_t CLineBufferPool::BlockCount()
{
    CLockGuard guard(m_lock);
    return m_all.size();
}

CLineBufferPool& LogLinePool()
{
    static CLineBufferPool pool;
    return pool;
}
