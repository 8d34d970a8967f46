/*
 * Keeps text in malloc'd blocks that owners share by reference count, and copies a shared block
 * before changing its bytes. A line list stores its lines end to end in one block, each closed by
 * CR LF, and indexes the offset of one line in every kIndexStep. Lookups walk line feeds from an
 * index entry or from the cursor the last lookup left. Even const lookups move that cursor, so
 * threads must not look up lines in one list at once.
 */
#include "text/TextTypes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>

#include "platform/Memory.h"

namespace ziqiao {

TextBlock::~TextBlock() { std::free(m_data); }

void TextBlock::Reserve(std::size_t capacity) {
    // The null test makes a new block allocate even for capacity 0, since Resize(0) still writes a
    // zero byte.
    if (capacity <= m_capacity && m_data != nullptr) return;
    // One more for the zero byte after the last.
    void* grown = std::realloc(m_data, capacity + 1);
    // A failed realloc leaves the old memory alone, so the block is unchanged when this throws.
    if (grown == nullptr) throw std::bad_alloc();
    m_data = static_cast<char*>(grown);
    m_capacity = capacity;
    // Huge pages for a large block, asked for its whole mapping: advice on
    // a part of it would split the mapping, and realloc could then no
    // longer remap it but would copy it.
    if (capacity >= (std::size_t{2} << 20)) PreferHugePagesForMapping(m_data, capacity + 1);
}

void TextBlock::Resize(std::size_t size) {
    if (size > m_capacity || m_data == nullptr) Reserve(size);
    m_size = size;
    m_data[size] = '\0';
}

namespace {
// The capacity must be at least bytes.size(): the copy is made before Resize could grow the block.
std::shared_ptr<TextBlock> CopyOf(std::string_view bytes, std::size_t capacity) {
    auto block = std::make_shared<TextBlock>();
    block->Reserve(capacity);
    if (!bytes.empty()) std::memcpy(block->data(), bytes.data(), bytes.size());
    block->Resize(bytes.size());
    return block;
}
}  // namespace

}  // namespace ziqiao

using ziqiao::TextBlock;

// The new block is filled before the old one is let go, so data may point into this buffer's own
// text.
void TextBuffer::assign(const char* data, std::size_t size) {
    auto block = ziqiao::CopyOf({data, size}, size);
    m_block = std::move(block);
    m_size = size;
}

TextBlock& TextBuffer::Fill() {
    m_block = std::make_shared<TextBlock>();
    m_size = 0;
    return *m_block;
}

std::shared_ptr<TextBlock> TextBuffer::Take() {
    // A block is handed over without copying only if nobody else holds it and its size is the
    // buffer's.
    if (m_block && (m_block.use_count() > 1 || m_size != m_block->size()))
        m_block = ziqiao::CopyOf(view(), m_size);
    std::shared_ptr<TextBlock> block = std::move(m_block);
    clear();
    return block;
}

std::ostream& operator<<(std::ostream& os, const TextBuffer& text) {
    return os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Needs i below the count. The cursor is left on line i + 1, so reading in order costs one search
// a line.
std::string_view LineList::operator[](std::size_t i) const {
    const std::size_t start = Offset(i);
    const char* p = m_block->data() + start;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', m_block->size() - start));
    // Every line is followed by CR LF, and holds no line feed itself.
    m_cursorLine = i + 1;
    m_cursorOffset = static_cast<std::size_t>(lf - m_block->data()) + 1;
    return {p, static_cast<std::size_t>(lf - 1 - p)};
}

std::size_t LineList::Offset(std::size_t i) const {
    if (i >= m_count) return m_block ? m_block->size() : 0;
    std::size_t line = i / kIndexStep * kIndexStep;
    std::size_t offset = m_index[i / kIndexStep];
    if (m_cursorLine <= i && m_cursorLine > line) {
        line = m_cursorLine;
        offset = m_cursorOffset;
    }
    const char* data = m_block->data();
    const std::size_t size = m_block->size();
    for (; line < i; ++line) {
        const auto* lf = static_cast<const char*>(std::memchr(data + offset, '\n', size - offset));
        offset = static_cast<std::size_t>(lf - data) + 1;
    }
    m_cursorLine = i;
    m_cursorOffset = offset;
    return offset;
}

char* LineList::Ref::data() {
    // Kept as an offset because MutableText may move the text to a new block.
    const std::size_t start = m_list.Offset(m_i);
    return m_list.MutableText() + start;
}

void LineList::Ref::assign(std::string_view bytes) {
    // Another length would shift the later lines away from their indexed offsets.
    if (bytes.size() != size()) throw std::length_error("a line keeps its length");
    if (!bytes.empty()) std::memmove(data(), bytes.data(), bytes.size());
}

std::string_view LineList::const_iterator::operator*() const {
    const std::string_view text = m_list->Text();
    const std::size_t lf = text.find('\n', m_offset);
    return text.substr(m_offset, lf - 1 - m_offset);
}

LineList::const_iterator& LineList::const_iterator::operator++() {
    m_offset = m_list->Text().find('\n', m_offset) + 1;
    ++m_i;
    return *this;
}

void LineList::push_back(std::string_view line) {
    if (line.find('\n') != std::string_view::npos)
        throw std::invalid_argument("a line holds no line feed");
    const std::size_t at = Text().size();
    const std::size_t need = at + line.size() + 2;
    // A shared block is copied at just the size needed; a sole owner's grows to double, so
    // repeated appends seldom reallocate.
    if (!m_block || m_block.use_count() > 1)
        m_block = ziqiao::CopyOf(Text(), need);
    else if (need > m_block->capacity())
        m_block->Reserve(need * 2);
    if (m_count % kIndexStep == 0) m_index.push_back(at);
    char* out = m_block->data() + at;
    if (!line.empty()) std::memcpy(out, line.data(), line.size());
    out[line.size()] = '\r';
    out[line.size() + 1] = '\n';
    m_block->Resize(need);
    ++m_count;
}

void LineList::clear() {
    m_block.reset();
    m_count = 0;
    m_index.clear();
    m_index.shrink_to_fit();
    m_cursorLine = m_cursorOffset = 0;
}

char* LineList::MutableText() {
    if (!m_block) return nullptr;
    if (m_block.use_count() > 1) m_block = ziqiao::CopyOf(Text(), m_block->size());
    return m_block->data();
}

// Takes the index unchecked: entry k must be the offset of line k * kIndexStep. The cursor
// belonged to the old text, so it restarts.
void LineList::Assign(std::shared_ptr<TextBlock> block, std::size_t count,
                      std::vector<std::uint64_t> index) {
    m_block = std::move(block);
    m_count = count;
    m_index = std::move(index);
    m_cursorLine = m_cursorOffset = 0;
}

std::ostream& operator<<(std::ostream& os, const LineList& lines) {
    os << lines.size() << " lines:";
    for (std::string_view line : lines) os << " [" << line << "]";
    return os;
}
