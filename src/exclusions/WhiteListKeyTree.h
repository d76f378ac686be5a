#pragma once
// The whitelist's key tree: a byte trie over match keys, compiled into a
// multi-pattern automaton (failure links with the masks of every key that
// ends at a state). One state replaces the set of active trie positions, so
// sifting costs one step per subject byte whatever the number of keys, and
// nodes keep only the edges they have (sorted bytes) instead of 253 slots.
//
// Results equal those of walking the trie from every start position: a key
// matches wherever it occurs, and a walk ends at the first item on its
// path, so a key whose proper prefix is itself a key is never reached (its
// mask counts for nothing).
#include "exclusions/WhiteListItem.h"
#include <cstdint>
#include <vector>

class CWhiteListKeyTree {
public:
    using State = uint32_t;
    static constexpr State kStart = 0;
    static constexpr uint32_t kNoItem = 0xFFFFFFFF;

    CWhiteListKeyTree();

    // Adds the item under its key, or hands the stored item and the new one
    // to merge(stored, added) when the key is there already. Empty keys are
    // not added.
    template <class Merge>
    void Add(const CWhiteListItem& item, Merge&& merge)
    {
        if (item.Key().empty())
            return;
        uint32_t node = Insert(item.Key());
        if (m_nodes[node].item == kNoItem) {
            m_nodes[node].item = static_cast<uint32_t>(m_items.size());
            m_items.push_back(item);
        } else {
            merge(m_items[m_nodes[node].item], item);
        }
        m_compiled = false;
    }

    // Builds the matching tables after items were added; cheap when nothing
    // changed. Not to be called while another thread sifts.
    void Compile();
    bool IsCompiled() const noexcept { return m_compiled; }

    // One subject byte (the tree must be compiled).
    State Step(State state, uint8_t byte) const
    {
        for (;;) {
            if (state == kStart)
                return m_rootNext[byte];
            if (State next = FindEdge(state, byte))
                return next;
            state = m_states[state].fail;
        }
    }
    // The masks of the reachable keys that end at this state.
    DWORD Mask(State state) const noexcept { return m_states[state].mask; }
    // The longest reachable key ending at this state whose mask shares a bit
    // with mask; null when there is none.
    const CWhiteListItem* ItemAt(State state, DWORD mask) const;

    size_t ItemCount() const noexcept { return m_items.size(); }
    size_t NodeCount() const noexcept { return m_nodes.size(); }
    size_t LongestKey() const noexcept { return m_longestKey; }
    const std::vector<CWhiteListItem>& Items() const noexcept { return m_items; }

private:
    struct Node {            // the trie as built: children as a sibling list
        uint32_t firstChild;
        uint32_t nextSibling;
        uint32_t item;
        uint8_t byte;
    };
    struct CompiledNode {
        uint32_t edgeBegin;
        uint32_t edgeCount;
        uint32_t fail;
        DWORD mask;          // own reachable item's mask | the fail state's mask
        bool reachable;      // holds an item that no shorter key on its path hides
    };

    uint32_t Insert(const std::string& key);
    uint32_t Child(uint32_t node, uint8_t byte) const;
    State FindEdge(State state, uint8_t byte) const;

    std::vector<Node> m_nodes;
    std::vector<CWhiteListItem> m_items;
    size_t m_longestKey = 0;

    bool m_compiled = false;
    std::vector<CompiledNode> m_states;
    std::vector<uint8_t> m_edgeBytes;
    std::vector<uint32_t> m_edgeTargets;
    State m_rootNext[256];
};
