/*
 * Builds the whitelist's byte trie and compiles it into matching tables. Insert grows the trie:
 * root children go in a 256-slot array, other children in sibling lists. Compile copies each
 * non-root node's children into sorted byte and target arrays, then walks breadth first to set
 * fail links, reachability and accumulated masks, which FindEdge, Step and ItemAt read. Add clears
 * the compiled flag, so Compile must run again before states are stepped or queried.
 */
#include "exclusions/WhiteListKeyTree.h"
#include <algorithm>
#include <cstring>

CWhiteListKeyTree::CWhiteListKeyTree()
{
    // Index 0 doubles as "no child" and "no sibling"; that works because the root is never
    // anyone's child.
    m_nodes.push_back(Node{0, 0, kNoItem, 0});   // the root
    // A zero slot means the byte leads from the start state back to the start.
    std::memset(m_rootNext, 0, sizeof(m_rootNext));
}

uint32_t CWhiteListKeyTree::Child(uint32_t node, uint8_t byte) const
{
    if (node == 0)
        return m_rootNext[byte];
    for (uint32_t c = m_nodes[node].firstChild; c; c = m_nodes[c].nextSibling) {
        if (m_nodes[c].byte == byte)
            return c;
    }
    return 0;
}

uint32_t CWhiteListKeyTree::Insert(const std::string& key)
{
    uint32_t node = 0;
    for (char ch : key) {
        uint8_t byte = static_cast<uint8_t>(ch);
        uint32_t child = Child(node, byte);
        if (!child) {
            child = static_cast<uint32_t>(m_nodes.size());
            m_nodes.push_back(Node{0, 0, kNoItem, byte});
            if (node == 0) {
                m_rootNext[byte] = child;
            } else {
                // New children are put at the front, so sibling lists run in reverse insertion
                // order; Compile sorts them.
                m_nodes[child].nextSibling = m_nodes[node].firstChild;
                m_nodes[node].firstChild = child;
            }
        }
        node = child;
    }
    // Counted in bytes, also for keys that only reuse existing nodes.
    m_longestKey = std::max(m_longestKey, key.size());
    return node;
}

CWhiteListKeyTree::State CWhiteListKeyTree::FindEdge(State state, uint8_t byte) const
{
    const CompiledNode& n = m_states[state];
    const uint8_t* first = m_edgeBytes.data() + n.edgeBegin;
    const uint8_t* last = first + n.edgeCount;
    const uint8_t* at;
    // Short edge lists are scanned; longer ones are binary searched, which relies on the sort in
    // Compile.
    if (n.edgeCount <= 8) {
        at = std::find(first, last, byte);
    } else {
        at = std::lower_bound(first, last, byte);
        if (at != last && *at != byte)
            at = last;
    }
    // 0 means no edge, since no non-root node can be a target of index 0.
    return at == last ? 0 : m_edgeTargets[n.edgeBegin + (at - first)];
}

void CWhiteListKeyTree::Compile()
{
    if (m_compiled)
        return;
    const size_t count = m_nodes.size();
    // The root's entry keeps fail 0 and mask 0, which ends fail chains and mask accumulation.
    m_states.assign(count, CompiledNode{0, 0, 0, 0, false});
    m_edgeBytes.clear();
    m_edgeTargets.clear();

    // Edges of every node but the root (which uses m_rootNext), sorted by byte.
    std::vector<std::pair<uint8_t, uint32_t>> edges;
    for (uint32_t node = 1; node < count; ++node) {
        edges.clear();
        for (uint32_t c = m_nodes[node].firstChild; c; c = m_nodes[c].nextSibling)
            edges.emplace_back(m_nodes[c].byte, c);
        std::sort(edges.begin(), edges.end());
        m_states[node].edgeBegin = static_cast<uint32_t>(m_edgeBytes.size());
        m_states[node].edgeCount = static_cast<uint32_t>(edges.size());
        for (const auto& [byte, target] : edges) {
            m_edgeBytes.push_back(byte);
            m_edgeTargets.push_back(target);
        }
    }

    // Breadth first, so that every fail state is finished before it is used.
    std::vector<bool> hidden(count, false);   // a shorter key on the path holds an item
    std::vector<uint32_t> queue;
    queue.reserve(count);
    // Depth-one nodes keep fail 0 from the assign above.
    for (int byte = 0; byte < 256; ++byte) {
        if (uint32_t child = m_rootNext[byte])
            queue.push_back(child);
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        uint32_t node = queue[head];
        CompiledNode& state = m_states[node];
        // Example: with keys "AB" and "ABC", the node for "ABC" is hidden by "AB" and is not
        // reachable.
        state.reachable = m_nodes[node].item != kNoItem && !hidden[node];
        // The fail state is shallower and so already done. Example: with keys "B" and "AB", state
        // "AB" fails to "B", so its mask is both masks ORed.
        state.mask = (state.reachable ? m_items[m_nodes[node].item].Mask() : 0) | m_states[state.fail].mask;
        bool hides = hidden[node] || m_nodes[node].item != kNoItem;
        for (uint32_t i = 0; i < state.edgeCount; ++i) {
            uint32_t child = m_edgeTargets[state.edgeBegin + i];
            hidden[child] = hides;
            // Stepping the parent's fail state by the edge byte gives the child's fail state; Step
            // only touches shallower states, whose fail links are set.
            m_states[child].fail = Step(state.fail, m_edgeBytes[state.edgeBegin + i]);
            queue.push_back(child);
        }
    }
    m_compiled = true;
}

const CWhiteListItem* CWhiteListKeyTree::ItemAt(State state, DWORD mask) const
{
    // Walks from the deepest state along fail links, so the first hit is the longest key; the root
    // holds no item, so the loop stops there.
    for (State s = state; s != kStart; s = m_states[s].fail) {
        if (m_states[s].reachable && (m_items[m_nodes[s].item].Mask() & mask))
            return &m_items[m_nodes[s].item];
    }
    return nullptr;
}
