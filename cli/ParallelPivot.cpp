/*
 * Converts one source on several threads: the caller's thread cuts it after line feeds, workers
 * convert the pieces, and one thread writes them in source order. A fixed set of slots goes round
 * from the free list to the work list to the done list and back, so a slow writer holds the reader
 * up instead of letting memory grow. One mutex guards the lists and flags; a slot's own fields
 * need no lock, as one thread holds it at a time. When a full piece has no line feed, the threads
 * are joined before the caller's thread converts the rest alone.
 */
#include "cli/ParallelPivot.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ReusedRoom.h"

namespace ziqiao::cli {
namespace {

// More converters than this only wait: memory stays bounded whatever -j says.
constexpr unsigned kMostInFlight = 8;

// A piece on its way round. The input room and the converter are made once and used for piece
// after piece; `stage` is one pointer handed to the converters of all slots.
struct Slot {
    Slot(SetId from, SetId to, ScriptStage* stage, std::size_t piece)
        : input(TakeRoom(piece)), pivot(from, to, stage) {}
    Room input;
    std::size_t length = 0;
    std::uint64_t sequence = 0;
    bool last = false;
    PivotConverter pivot;                // restarted for each piece
    std::span<const unsigned char> out;  // in the converter, until it restarts
};

// Good for a single Run, since the flags and errors are not reset.
class Pipeline {
public:
    Pipeline(SetId from, SetId to, ScriptStage* stage, unsigned workers, std::size_t piece)
        : m_piece(piece), m_carry(TakeRoom(piece)) {
        // Two slots beyond the converters let one be filled and one written while the others are
        // converted: 3 workers get 5 slots, 20 get 8 + 2 = 10.
        const unsigned slots = std::min(workers, kMostInFlight) + 2;
        for (unsigned i = 0; i < slots; ++i) {
            m_slots.push_back(std::make_unique<Slot>(from, to, stage, piece));
            m_free.push_back(m_slots.back().get());
        }
    }

    bool Run(unsigned workers, const ParallelPivot::Read& read, const ParallelPivot::Write& write,
             const ParallelPivot::Progress& progress, PivotConverter& whole) {
        std::vector<std::thread> threads;
        try {
            threads.reserve(workers + 1);
            for (unsigned i = 0; i < workers; ++i) threads.emplace_back([this] { Convert(); });
            threads.emplace_back([this, &write, &whole] { WriteAll(write, whole); });
        } catch (const std::exception&) {
            // Threads already started may be waiting, so they are woken to leave and then joined:
            // destroying a joinable std::thread ends the program. Nothing has been read yet, so
            // the source is still whole for the caller.
            Stop();
            for (std::thread& t : threads) t.join();
            return false;
        }
        std::size_t carried = 0;
        bool serial = false;
        try {
            serial = ReadAll(read, progress, carried);
        } catch (...) {
            // Kept until the threads are joined, because the writer may still have earlier pieces
            // to put out.
            m_readError = std::current_exception();
        }
        {
            // Set under the lock, so that no thread can test its wait condition and then fall
            // asleep between the change and the notice.
            const std::lock_guard lock(m_mutex);
            m_noMoreWork = true;
        }
        m_workReady.notify_all();
        m_doneReady.notify_all();
        for (std::thread& t : threads) t.join();
        // After the joins the writer's stores are visible here, so m_writeError and `whole` need
        // no lock.
        if (m_writeError) std::rethrow_exception(m_writeError);
        if (m_readError) std::rethrow_exception(m_readError);
        if (serial) Serially(read, write, progress, whole, carried);
        return true;
    }

private:
    // Ends the run with queued pieces left undone, unlike m_noMoreWork, after which they are still
    // converted and written.
    void Stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_workReady.notify_all();
        m_freeReady.notify_all();
        m_doneReady.notify_all();
    }

    // Waits until a slot comes back to the free list; null only after Stop.
    Slot* TakeFree() {
        std::unique_lock lock(m_mutex);
        m_freeReady.wait(lock, [this] { return m_stopped || !m_free.empty(); });
        if (m_stopped) return nullptr;
        Slot* s = m_free.front();
        m_free.pop_front();
        return s;
    }

    // True when a line longer than a piece leaves the rest, from the
    // carried bytes on, to one converter.
    bool ReadAll(const ParallelPivot::Read& read, const ParallelPivot::Progress& progress,
                 std::size_t& carried) {
        std::uint64_t sequence = 0;
        for (;;) {
            Slot* s = TakeFree();
            if (s == nullptr) return false;
            unsigned char* in = s->input.get();
            // The piece begins with what followed the last line feed of the one before. That is
            // always shorter than a piece, since a cut lies at least one byte in, so there is room
            // left to read into.
            std::memcpy(in, m_carry.get(), carried);
            std::size_t length = carried;
            bool end = false;
            try {
                // A read may give fewer bytes than asked for, as a pipe does; only 0 means the
                // end.
                while (length < m_piece) {
                    const std::size_t n = read(in + length, m_piece - length);
                    if (n == 0) {
                        end = true;
                        break;
                    }
                    length += n;
                    m_read += n;
                }
            } catch (...) {
                // What was read before is written; the writer waits for every slot.
                const std::lock_guard lock(m_mutex);
                m_free.push_back(s);
                throw;
            }
            if (progress) progress(m_read);
            std::size_t cut = length;
            if (!end) {
                // Searches backwards, and base() is the place just after the line feed found. With
                // pieces of 8 bytes, "ab\ncdefg" is cut at 3 and "cdefg" is carried; without a
                // line feed base() is `in` itself.
                const auto from = std::make_reverse_iterator(in + length);
                const auto feed = std::find(from, std::make_reverse_iterator(in), '\n');
                if (feed.base() == in) {
                    // The slot goes back unused; the line goes on alone.
                    std::memcpy(m_carry.get(), in, length);
                    carried = length;
                    const std::lock_guard lock(m_mutex);
                    m_free.push_back(s);
                    return true;
                }
                cut = static_cast<std::size_t>(feed.base() - in);
            }
            carried = length - cut;
            std::memcpy(m_carry.get(), in + cut, carried);
            s->length = cut;
            s->sequence = sequence++;
            // The last piece is sent even when it is empty, as for an empty source, because the
            // writer leaves on this mark.
            s->last = end;
            {
                const std::lock_guard lock(m_mutex);
                m_work.push_back(s);
            }
            m_workReady.notify_one();
            if (end) return false;
        }
    }

    void Convert() {
        for (;;) {
            Slot* s = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_workReady.wait(lock,
                                 [this] { return m_stopped || m_noMoreWork || !m_work.empty(); });
                // With m_noMoreWork set, the thread leaves only once the queue is empty; Stop
                // makes it leave at once.
                if (m_stopped || m_work.empty()) return;
                s = m_work.front();
                m_work.pop_front();
            }
            s->pivot.Restart();
            // `out` points into this converter's buffers, so the slot must not be restarted before
            // the writer is done with it.
            s->out = s->pivot.ConvertLast({s->input.get(), s->length});
            {
                const std::lock_guard lock(m_mutex);
                m_done.push_back(s);
            }
            m_doneReady.notify_one();
        }
    }

    void WriteAll(const ParallelPivot::Write& write, PivotConverter& whole) {
        for (std::uint64_t next = 0;;) {
            Slot* s = nullptr;
            {
                std::unique_lock lock(m_mutex);
                const auto ready = [&] {
                    // Converters finish in any order: piece 4 waits in m_done until piece 3 has
                    // been written.
                    return std::find_if(m_done.begin(), m_done.end(),
                                        [&](Slot* d) { return d->sequence == next; });
                };
                // Done once the reader is and every piece it gave is written.
                m_doneReady.wait(lock, [&] {
                    // A piece being converted is in none of the three lists, so only a full free
                    // list shows that nothing is still on its way.
                    return m_stopped || ready() != m_done.end() ||
                           (m_noMoreWork && m_work.empty() && m_done.empty() &&
                            m_free.size() == m_slots.size());
                });
                const auto at = ready();
                if (m_stopped || at == m_done.end()) return;
                s = *at;
                m_done.erase(at);
            }
            try {
                write(s->out);
            } catch (...) {
                m_writeError = std::current_exception();
                // The reader may be waiting for a slot that would no longer come back, so it has
                // to be woken too.
                Stop();
                return;
            }
            // Joined in source order, and before the slot is freed, since a converter may restart
            // it from then on.
            whole.Join(s->pivot);
            ++next;
            const bool last = s->last;
            {
                const std::lock_guard lock(m_mutex);
                m_free.push_back(s);
            }
            m_freeReady.notify_one();
            m_doneReady.notify_one();
            if (last) return;
        }
    }

    // The rest of the source through one converter, after what the threads wrote.
    void Serially(const ParallelPivot::Read& read, const ParallelPivot::Write& write,
                  const ParallelPivot::Progress& progress, PivotConverter& whole,
                  std::size_t carried) {
        // The threads have ended and every slot is back, so the first can be taken without the
        // lock.
        Slot& s = *m_slots.front();
        s.pivot.Restart();
        // m_read already counts the carried bytes, so only new reads are added.
        std::uint64_t total = m_read;
        std::size_t n = carried;
        std::memcpy(s.input.get(), m_carry.get(), carried);
        for (;;) {
            // Convert, unlike ConvertLast, leaves the text open, so a word or code may run on into
            // the next read; Finish closes it after the loop.
            if (n > 0) write(s.pivot.Convert({s.input.get(), n}));
            n = read(s.input.get(), m_piece);
            if (n == 0) break;
            total += n;
            if (progress) progress(total);
        }
        write(s.pivot.Finish());
        whole.Join(s.pivot);
    }

    std::size_t m_piece;
    // The bytes after the last cut, at most one piece; touched by the caller's thread alone.
    Room m_carry;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::uint64_t m_read = 0;

    std::mutex m_mutex;
    std::condition_variable m_freeReady, m_workReady, m_doneReady;
    std::deque<Slot*> m_free, m_work, m_done;
    bool m_noMoreWork = false;
    bool m_stopped = false;
    std::exception_ptr m_readError, m_writeError;
};

}  // namespace

ParallelPivot::ParallelPivot(SetId from, SetId to, ScriptStage* stage, unsigned workers,
                             std::size_t piece)
    : m_from(from),
      m_to(to),
      m_stage(stage),
      m_workers(std::max(workers, 1u)),
      m_piece(piece != 0 ? piece : kDefaultPiece) {}

// All buffers are made before the first read, so false means that nothing of the source was used
// up.
bool ParallelPivot::Run(const Read& read, const Write& write, const Progress& progress,
                        PivotConverter& whole) {
    std::optional<Pipeline> pipeline;
    try {
        pipeline.emplace(m_from, m_to, m_stage, m_workers, m_piece);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return pipeline->Run(m_workers, read, write, progress, whole);
}

}  // namespace ziqiao::cli
