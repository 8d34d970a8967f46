#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace ziqiao {

// A table by symbol in pages of 256: the pages that hold no entry share one,
// so a look-up is two loads and the table grows with the entries, not with
// the largest symbol.
template <class Symbol, class Value>
class PagedTable {
public:
    explicit PagedTable(Value none) : m_values(kPage, none), m_none(none) {}

    Value Get(Symbol s) const {
        const std::size_t page = static_cast<std::size_t>(s) >> 8;
        if (page >= m_pages.size()) return m_none;
        return m_values[std::size_t{m_pages[page]} << 8 | (s & 0xFF)];
    }

    void Set(Symbol s, Value v) {
        const std::size_t page = static_cast<std::size_t>(s) >> 8;
        if (page >= m_pages.size()) m_pages.resize(page + 1, 0);
        if (m_pages[page] == 0) {
            m_pages[page] = static_cast<std::uint32_t>(m_values.size() / kPage);
            m_values.resize(m_values.size() + kPage, m_none);
        }
        m_values[std::size_t{m_pages[page]} << 8 | (s & 0xFF)] = v;
    }

    // Bytes held, for the bounds a caller states.
    std::size_t Bytes() const {
        return m_values.size() * sizeof(Value) + m_pages.size() * sizeof(std::uint32_t);
    }

private:
    static constexpr std::size_t kPage = 256;
    std::vector<Value> m_values;         // page 0 is the shared empty one
    std::vector<std::uint32_t> m_pages;  // by symbol >> 8
    Value m_none;
};

// The words of a sorted list, each of two symbols or more, as a trie laid
// out level by level: the children of a node are consecutive nodes sorted by
// their symbol, in flat arrays built once. Nearly every place of real text
// begins a word's first symbol and most end at the second, so the first two
// symbols are found at once by a hash of the pair; each later step is a
// search in one short run of symbols.
template <class Symbol>
class WordTrie {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    struct Match {
        std::uint32_t word;  // the index of the longest word, or kNone
        bool waiting;        // a longer one may follow beyond the symbols given
    };

    WordTrie() : WordTrie(0, [](std::size_t) { return std::span<const Symbol>(); }) {}

    // `count` words, `key(i)` the source symbols of word i as a span of one
    // or more; the keys sorted and distinct (the callers check it).
    template <class KeyOf>
    WordTrie(std::size_t count, KeyOf key) {
        // A node for each prefix: each word adds those its sorted predecessor
        // lacks. Counted first, so the arrays are made once at their size.
        std::size_t nodes = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto k = key(i);
            std::size_t shared = 0;
            if (i > 0) {
                const auto before = key(i - 1);
                while (shared < before.size() && shared < k.size() && before[shared] == k[shared])
                    ++shared;
            }
            nodes += k.size() - shared;
            for (const Symbol s : k)
                if (static_cast<std::uint64_t>(s) >= kSymbolLimit)
                    throw std::invalid_argument("word list: a symbol beyond U+1FFFFF");
        }
        if (nodes >= kNodeLimit) throw std::invalid_argument("word list: too many words");
        m_nodes.reserve(nodes + 1);
        m_symbols.reserve(nodes);
        struct Range {
            std::uint32_t lo, hi;  // the words below the node
        };
        std::vector<Range> level, next;
        // The nodes of one symbol's prefix are made while the level above is walked.
        const auto group = [&](std::uint32_t lo, std::uint32_t hi, std::size_t depth) {
            while (lo < hi) {
                const Symbol s = key(lo)[depth];
                std::uint32_t end = lo + 1;
                while (end < hi && key(end)[depth] == s) ++end;
                m_nodes.push_back({kNone, kNone});
                m_symbols.push_back(s);
                next.push_back({lo, end});
                lo = end;
            }
        };
        group(0, static_cast<std::uint32_t>(count), 0);
        const auto firsts = static_cast<std::uint32_t>(m_nodes.size());
        // A bit by symbol up to the largest first one: in one small array, as
        // most places of text are asked.
        if (firsts > 0) m_begins.assign(std::size_t{m_symbols[firsts - 1]} / 64 + 1, 0);
        for (std::uint32_t i = 0; i < firsts; ++i) {
            m_begins[m_symbols[i] / 64] |= std::uint64_t{1} << (m_symbols[i] % 64);
            m_start.Set(m_symbols[i], i);
        }
        std::uint32_t id = 0;
        for (std::size_t depth = 1; !next.empty(); ++depth) {
            level.swap(next);
            next.clear();
            for (Range r : level) {
                Node& node = m_nodes[id++];
                // The word that ends here sorts before the longer ones.
                if (key(r.lo).size() == depth) {
                    node.word = r.lo++;
                    m_singles = m_singles || depth == 1;
                }
                node.child = static_cast<std::uint32_t>(m_nodes.size());
                group(r.lo, r.hi, depth);
            }
        }
        m_nodes.push_back({static_cast<std::uint32_t>(m_nodes.size()), kNone});

        // Half full at most, so a pair that begins no word ends its probe soon.
        std::size_t seconds = m_nodes[firsts].child - firsts, size = 16;
        while (size < 2 * seconds) size *= 2;
        m_pairs.assign(size, 0);
        m_mask = size - 1;
        // And a bit by hashed pair, sixteen bits a pair: the most pairs that
        // begin no word are told so by one small array (one in sixteen goes on
        // to the slots).
        m_seen.assign(std::max<std::size_t>(size * 8 / 64, 1), 0);
        m_seenMask = m_seen.size() * 64 - 1;
        for (std::uint32_t first = 0; first < firsts; ++first) {
            for (std::uint32_t second = m_nodes[first].child; second < m_nodes[first + 1].child;
                 ++second) {
                const std::uint64_t k = KeyOf2(m_symbols[first], m_symbols[second]);
                std::size_t at = Slot(k);
                while (m_pairs[at] != 0) at = (at + 1) & m_mask;
                m_pairs[at] = k | std::uint64_t{second + 1u} << kKeyBits;
                const std::size_t bit = Bit(k);
                m_seen[bit / 64] |= std::uint64_t{1} << (bit % 64);
            }
        }
    }

    // Whether a word begins with `s`: most places of text stop here.
    bool Begins(Symbol s) const {
        const std::size_t word = static_cast<std::size_t>(s) / 64;
        return word < m_begins.size() && (m_begins[word] >> (s % 64) & 1) != 0;
    }

    // The longest word whose symbols are at(0), at(1) ..., where at(0)
    // Begins a word; `at(d)` is asked only for d < `available`.
    template <class At>
    Match Longest(std::size_t available, At at) const {
        Match match{kNone, false};
        // The first level is asked only where a word may end there, or
        // where the text ends before a second symbol.
        if (m_singles || available < 2) {
            const std::uint32_t first = m_start.Get(at(0));
            match.word = m_nodes[first].word;
            if (available < 2) {
                match.waiting = m_nodes[first].child != m_nodes[first + 1].child;
                return match;
            }
        }
        std::uint32_t node = Pair(at(0), at(1));
        for (std::size_t depth = 2; node != kNone; ++depth) {
            if (m_nodes[node].word != kNone) match.word = m_nodes[node].word;
            const std::uint32_t lo = m_nodes[node].child, hi = m_nodes[node + 1].child;
            if (lo == hi) break;
            if (depth >= available) {
                match.waiting = true;
                break;
            }
            const Symbol s = at(depth);
            const Symbol* first = m_symbols.data() + lo;
            const Symbol* last = m_symbols.data() + hi;
            const Symbol* found = std::lower_bound(first, last, s);
            if (found == last || *found != s) break;
            node = lo + static_cast<std::uint32_t>(found - first);
        }
        return match;
    }

    std::size_t Bytes() const {
        return m_nodes.size() * sizeof(Node) + m_symbols.size() * sizeof(Symbol) +
               m_pairs.size() * sizeof(std::uint64_t) + m_seen.size() * sizeof(std::uint64_t) +
               m_begins.size() * sizeof(std::uint64_t) + m_start.Bytes();
    }

private:
    // A slot of the pairs is one word: the two symbols, 21 bits each (all of
    // Unicode), and above them the node plus one, 0 for a free slot.
    static constexpr unsigned kSymbolBits = 21, kKeyBits = 2 * kSymbolBits;
    static constexpr std::uint64_t kSymbolLimit = std::uint64_t{1} << kSymbolBits;
    static constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << kKeyBits) - 1;
    static constexpr std::size_t kNodeLimit = (std::size_t{1} << (64 - kKeyBits)) - 1;
    struct Node {
        std::uint32_t child;  // the first child; the next node's is past the last
        std::uint32_t word;   // the word that ends here, or kNone
    };

    static std::uint64_t KeyOf2(Symbol a, Symbol b) {
        return std::uint64_t{a} << kSymbolBits | std::uint64_t{b};
    }
    static std::uint64_t Mix(std::uint64_t k) { return k * 0x9E3779B97F4A7C15u; }
    // Fibonacci hashing: the high bits of the product mix both symbols; the
    // slot and the bit take different ones.
    std::size_t Slot(std::uint64_t k) const {
        return static_cast<std::size_t>(Mix(k) >> 40) & m_mask;
    }
    std::size_t Bit(std::uint64_t k) const {
        return static_cast<std::size_t>(Mix(k) >> 20) & m_seenMask;
    }
    std::uint32_t Pair(Symbol a, Symbol b) const {
        const std::uint64_t k = KeyOf2(a, b);
        const std::size_t bit = Bit(k);
        if ((m_seen[bit / 64] >> (bit % 64) & 1) == 0) return kNone;
        for (std::size_t at = Slot(k);; at = (at + 1) & m_mask) {
            const std::uint64_t slot = m_pairs[at];
            if (slot == 0) return kNone;
            if ((slot & kKeyMask) == k) return static_cast<std::uint32_t>((slot >> kKeyBits) - 1);
        }
    }

    std::vector<Node> m_nodes;           // level by level, and one past the last
    std::vector<Symbol> m_symbols;       // by node: the symbol that leads to it
    std::vector<std::uint64_t> m_pairs;  // the nodes of the second level by their two symbols
    std::size_t m_mask = 0;
    std::vector<std::uint64_t> m_seen;  // a bit by hashed pair, set for every pair of m_pairs
    std::size_t m_seenMask = 0;
    std::vector<std::uint64_t> m_begins;               // a bit by symbol: set where a word begins
    PagedTable<Symbol, std::uint32_t> m_start{kNone};  // the first level's nodes by symbol
    bool m_singles = false;                            // a word of one symbol is in the list
};

}  // namespace ziqiao
