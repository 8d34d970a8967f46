#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/ConversionTable.h"
#include "platform/ByteString.h"

namespace ziqiao {

// Bytes in one heap block with a zero byte after the last. It grows with
// realloc, which moves a large block by remapping its pages rather than
// copying them, so growing a whole file's text never holds it twice.
class TextBlock {
public:
    TextBlock() = default;
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    char* data() { return m_data; }
    const char* data() const { return m_data != nullptr ? m_data : ""; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    // Room for at least `capacity` bytes; raises std::bad_alloc.
    void Reserve(std::size_t capacity);
    // Within the capacity reserved.
    void Resize(std::size_t size);

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace ziqiao

// The text buffer: a byte string like ByteString, whose bytes the line list
// may share, so that the output text and the lines it is made of are held
// once. A change to shared bytes copies them first.
class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string_view text) { assign(text.data(), text.size()); }
    TextBuffer& operator=(std::string_view text) {
        assign(text.data(), text.size());
        return *this;
    }
    TextBuffer& operator=(const char* text) { return *this = std::string_view(text); }
    TextBuffer& operator=(const ByteString& text) { return *this = std::string_view(text); }

    void assign(const char* data, std::size_t size);
    void clear() {
        m_block.reset();
        m_size = 0;
    }
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    const char* data() const { return m_block ? m_block->data() : ""; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + m_size; }
    std::string_view view() const { return {data(), m_size}; }

    // A block of its own, empty, for the caller to fill; size() follows it.
    ziqiao::TextBlock& Fill();
    // Follows the block's size after Fill().
    void Sync() { m_size = m_block ? m_block->size() : 0; }
    // The block itself, leaving this buffer empty.
    std::shared_ptr<ziqiao::TextBlock> Take();
    // The first `size` bytes of `block`, shared.
    void Share(std::shared_ptr<ziqiao::TextBlock> block, std::size_t size) {
        m_block = std::move(block);
        m_size = size;
    }

    friend bool operator==(const TextBuffer& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& os, const TextBuffer& text);

private:
    std::shared_ptr<ziqiao::TextBlock> m_block;
    std::size_t m_size = 0;
};

// A line as a plain byte string, for building one.
using Line = ByteString;

// The lines of a text in order, each without its line terminator. They are
// held in one block, each followed by CR LF, which is also the output text;
// an index keeps where every 64th line starts, so the list costs the text's
// bytes plus 2 per line and 8 per 64 lines, whatever the line lengths.
// Reading the lines in order is as quick as with one string each.
class LineList {
public:
    static constexpr std::size_t kIndexStep = 64;

    LineList() = default;
    LineList(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) push_back(line);
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::string_view operator[](std::size_t i) const;

    // A line that can be replaced by bytes of the same length, as the
    // converters replace them.
    class Ref {
    public:
        Ref(LineList& list, std::size_t i) : m_list(list), m_i(i) {}
        std::size_t size() const { return view().size(); }
        bool empty() const { return size() == 0; }
        char* data();
        const char* data() const { return view().data(); }
        std::string_view view() const { return std::as_const(m_list)[m_i]; }
        operator std::string_view() const { return view(); }
        // Raises std::length_error when the length differs.
        void assign(std::string_view bytes);
        friend bool operator==(const Ref& a, std::string_view b) { return a.view() == b; }

    private:
        LineList& m_list;
        std::size_t m_i;
    };
    Ref operator[](std::size_t i) { return Ref(*this, i); }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;
        const_iterator() = default;
        const_iterator(const LineList* list, std::size_t i, std::size_t offset)
            : m_list(list), m_i(i), m_offset(offset) {}
        std::string_view operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_i == other.m_i; }

    private:
        const LineList* m_list = nullptr;
        std::size_t m_i = 0;
        std::size_t m_offset = 0;  // where line m_i starts
    };
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, m_count, 0}; }

    // Raises std::invalid_argument for a line feed: a line never holds one.
    void push_back(std::string_view line);
    void emplace_back(const char* data, std::size_t size) { push_back({data, size}); }
    void clear();

    // Where line i starts in Text(); Text().size() for i == size().
    std::size_t Offset(std::size_t i) const;
    // Every line followed by CR LF.
    std::string_view Text() const {
        return m_block ? std::string_view(m_block->data(), m_block->size()) : std::string_view();
    }
    // The same bytes, for changing in place: copied first if shared.
    char* MutableText();
    const std::shared_ptr<ziqiao::TextBlock>& Block() const { return m_block; }
    // Takes `count` lines that `block` holds in the form of Text(), and the
    // starts of every kIndexStep-th of them.
    void Assign(std::shared_ptr<ziqiao::TextBlock> block, std::size_t count,
                std::vector<std::uint64_t> index);

    friend bool operator==(const LineList& a, const LineList& b) {
        return a.m_count == b.m_count && a.Text() == b.Text();
    }
    friend std::ostream& operator<<(std::ostream& os, const LineList& lines);

private:
    std::shared_ptr<ziqiao::TextBlock> m_block;
    std::size_t m_count = 0;
    std::vector<std::uint64_t> m_index;
    // The last line found, so that reading in order costs no search.
    mutable std::size_t m_cursorLine = 0;
    mutable std::size_t m_cursorOffset = 0;
};
