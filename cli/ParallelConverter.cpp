#include "cli/ParallelConverter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/System.h"
#include "convert/PairScan.h"
#include "platform/ReusedRoom.h"

namespace ziqiao::cli {
namespace {

// More converters than this only wait: memory stays bounded whatever -j says.
constexpr unsigned kMostInFlight = 8;

struct Piece {
    Room input;
    Room output;  // the window's form only
    std::size_t length = 0;
    std::uint64_t sequence = 0;
    bool afterCr = false;    // the byte before the piece was a CR
    bool afterLead = false;  // see ParallelConverter::Inspector
    bool last = false;       // the end of the source: the line end follows
    bool broken = false;     // the last before a failed read: its open byte waits
    // By words: no line feed to cut at, so the words at its end wait for
    // the next piece, and the reader for them.
    bool open = false;
    std::size_t checked = 0;  // bytes at its start checked with the piece before
    // Set by the converter.
    std::span<const unsigned char> out;
    std::uint64_t lost = 0;
    bool more = false;  // `out` is a part; the converter waits to reuse the output
};

// The window's output of a piece: twice the piece. A piece of many tabs is
// shaped in parts, each written before the next reuses the room.
constexpr std::size_t OutputRoom(std::size_t piece) { return 2 * piece + 16; }

class Pipeline {
public:
    Pipeline(const PairTable& pairs, const WordConverter* words, LineForm form, unsigned workers,
             std::size_t piece, ParallelConverter::Inspector* inspector)
        : m_pairs(pairs),
          m_words(words),
          m_form(form),
          m_inspector(inspector),
          m_pieceSize(piece),
          m_pieces(std::min(workers, kMostInFlight) + 2),
          m_workers(workers) {
        for (Piece& p : m_pieces) {
            p.input = TakeRoom(piece);
            if (form == LineForm::Window) p.output = TakeRoom(OutputRoom(piece));
            m_free.push_back(&p);
        }
        m_carry = TakeRoom(piece);
        if (m_inspector != nullptr) m_inspector->Begin(m_pieces.size());
    }

    std::optional<std::uint64_t> Run(unsigned workers, const ParallelConverter::Read& read,
                                     const ParallelConverter::Write& write,
                                     const ParallelConverter::Progress& progress) {
        std::vector<std::thread> threads;
        try {
            threads.reserve(workers + 1);
            for (unsigned i = 0; i < workers; ++i) threads.emplace_back([this] { Convert(); });
            threads.emplace_back([this, &write] { WriteAll(write); });
        } catch (const std::exception&) {
            // Out of threads or memory for them: nothing is read yet.
            Stop();
            for (std::thread& t : threads) t.join();
            return std::nullopt;
        }
        ReadAll(read, progress);
        {
            const std::lock_guard lock(m_mutex);
            m_noMoreWork = true;
        }
        m_workReady.notify_all();
        for (std::thread& t : threads) t.join();
        if (m_writeError) std::rethrow_exception(m_writeError);
        if (m_readError) std::rethrow_exception(m_readError);
        return m_lost;
    }

private:
    void Stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_workReady.notify_all();
        m_freeReady.notify_all();
        m_doneReady.notify_all();
        m_partWritten.notify_all();
        m_tailReady.notify_all();
    }

    Piece* TakeFree() {
        std::unique_lock lock(m_mutex);
        m_readerWaits = true;
        m_freeReady.wait(lock, [this] { return m_stopped || !m_free.empty(); });
        m_readerWaits = false;
        if (m_stopped) return nullptr;
        Piece* p = m_free.front();
        m_free.pop_front();
        return p;
    }

    // Wakes a converter only when those awake will not take all the work
    // queued: a wake-up costs the thread that gives it about as much as
    // reading a piece, and the reader and the writer set the pace.
    bool ConverterWanted() const { return m_asleep != 0 && m_work.size() > m_workers - m_asleep; }

    void Submit(Piece* p) {
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            m_work.push_back(p);
            wake = ConverterWanted();
        }
        if (wake) m_workReady.notify_one();
    }

    void ReadAll(const ParallelConverter::Read& read, const ParallelConverter::Progress& progress) {
        std::size_t carried = 0, checked = 0;
        bool afterCr = false, afterLead = false;
        std::uint64_t sequence = 0, total = 0;
        for (;;) {
            Piece* p = TakeFree();
            if (p == nullptr) return;
            std::memcpy(p->input.get(), m_carry.get(), carried);
            p->checked = checked;
            std::size_t length = carried;
            bool end = false;
            try {
                while (length < m_pieceSize) {
                    const std::size_t n = read(p->input.get() + length, m_pieceSize - length);
                    if (n == 0) {
                        end = true;
                        break;
                    }
                    length += n;
                    total += n;
                }
            } catch (...) {
                m_readError = std::current_exception();
                p->broken = true;
                end = true;
            }
            if (progress) progress(total);
            p->sequence = sequence++;
            p->afterCr = afterCr;
            p->afterLead = afterLead;
            p->last = end && !p->broken;
            std::size_t cut = length;
            p->open = false;
            checked = 0;
            if (!end && m_words != nullptr) {
                // No word holds a line feed: the words begin afresh after one.
                const unsigned char* in = p->input.get();
                const auto from = std::make_reverse_iterator(in + length);
                const auto feed =
                    std::find(from, std::make_reverse_iterator(in + p->checked), '\n');
                if (feed.base() != in + p->checked) {
                    cut = static_cast<std::size_t>(feed.base() - in);
                    afterLead = false;
                } else {
                    p->open = true;
                }
            } else if (!end) {
                const unsigned char* in = p->input.get();
                cut = 0;
                for (std::size_t i = length; i-- > 0;) {
                    if (in[i] < 0xA1) {
                        cut = i + 1;
                        break;
                    }
                }
                if (cut == 0) {
                    // All from 0xA1 on: a reading that began one byte on
                    // ends holding the last byte, as `afterLead` says still.
                    cut = length & ~std::size_t{1};
                } else {
                    // Below 0x80, a byte is a trail or alone.
                    afterLead = in[cut - 1] >= 0x80;
                }
            }
            p->length = cut;
            if (p->open) {
                // Its converter says where the words it could finish end.
                {
                    const std::lock_guard lock(m_mutex);
                    m_tail.reset();
                }
                Submit(p);
                std::unique_lock lock(m_mutex);
                m_tailReady.wait(lock, [this] { return m_stopped || m_tail.has_value(); });
                if (m_stopped) return;
                carried = m_tail->length;
                afterCr = m_tail->afterCr;
                // The reading the check began in the piece may hold its last byte.
                checked = carried;
                afterLead = true;
                continue;
            }
            carried = length - cut;
            std::memcpy(m_carry.get(), p->input.get() + cut, carried);
            if (cut != 0) afterCr = p->input[cut - 1] == '\r';
            Submit(p);
            if (end) return;
        }
    }

    void Convert() {
        for (;;) {
            Piece* p = nullptr;
            {
                std::unique_lock lock(m_mutex);
                while (!(m_stopped || m_noMoreWork || !m_work.empty())) {
                    ++m_asleep;
                    m_workReady.wait(lock);
                    --m_asleep;
                }
                if (m_stopped || m_work.empty()) return;
                p = m_work.front();
                m_work.pop_front();
                if (ConverterWanted()) m_workReady.notify_one();
            }
            ConvertPiece(*p);
            bool wake = false;
            if (p->more) return;  // stopped while waiting on a part
            {
                const std::lock_guard lock(m_mutex);
                m_done.push_back(p);
                wake = m_writerWaits && p->sequence == m_writerNext;
            }
            if (wake) m_doneReady.notify_one();
        }
    }

    ScanResult ScanWords(Piece& p) {
        unsigned char* in = p.input.get();
        if (m_inspector != nullptr)
            m_inspector->Check(Slot(p), {in + p.checked, p.length - p.checked}, p.afterLead);
        const ScanResult scan = m_words->Scan(in, p.length, !p.open && !p.broken);
        if (p.open) {
            // What waits goes to the next piece as it came.
            const std::size_t tail = p.length - scan.done;
            std::memcpy(m_carry.get(), in + scan.done, tail);
            const bool afterCr = scan.done != 0 ? in[scan.done - 1] == '\r' : p.afterCr;
            p.length = scan.done;
            {
                const std::lock_guard lock(m_mutex);
                m_tail = Tail{tail, afterCr};
            }
            m_tailReady.notify_one();
        }
        return scan;
    }

    void ConvertPiece(Piece& p) {
        unsigned char* in = p.input.get();
        const ScanResult scan =
            m_words != nullptr ? ScanWords(p)
            : m_inspector != nullptr
                ? m_inspector->Inspect(Slot(p), {in, p.length}, p.afterLead, m_pairs)
                : Scan(m_pairs, in, p.length);
        p.lost = scan.fillers;
        // Only the last piece can end in a byte that waits for its trail:
        // it stays as it is, or, before a failed read, is not written.
        const std::size_t kept = p.broken ? scan.done : p.length;
        if (m_form == LineForm::Raw) {
            p.out = {in, kept};
            return;
        }
        bool lastWasCr = p.afterCr;
        const unsigned char* from = in;
        const unsigned char* const end = in + kept;
        const std::size_t room = OutputRoom(m_pieceSize) - 2;  // 2 for the line end
        std::size_t n = 0;
        for (;;) {
            // As many bytes as surely fit, at eight out for one in.
            const auto left = static_cast<std::size_t>(end - from);
            const std::size_t take = std::min(left, (room - n) / 8);
            if (take < left && take < 256 && n != 0) {
                if (!WritePart(p, n)) return;
                n = 0;
                continue;
            }
            n += ShapeLines({from, take}, p.output.get() + n, lastWasCr);
            from += take;
            if (from == end) break;
        }
        if (p.last) {
            // The line feed the window appends to what it read.
            if (!lastWasCr) p.output[n++] = '\r';
            p.output[n++] = '\n';
        }
        p.out = {p.output.get(), n};
    }

    // Hands the first `n` bytes of the output to the writer and waits until
    // they are written; false when the run stopped instead. The writer
    // takes pieces in order and this one was taken before any still
    // queued, so it is never waiting on them.
    bool WritePart(Piece& p, std::size_t n) {
        p.out = {p.output.get(), n};
        std::unique_lock lock(m_mutex);
        p.more = true;
        m_done.push_back(&p);
        if (m_writerWaits && p.sequence == m_writerNext) m_doneReady.notify_one();
        m_partWritten.wait(lock, [&] { return m_stopped || !p.more; });
        return !m_stopped;
    }

    void WriteAll(const ParallelConverter::Write& write) {
        for (std::uint64_t next = 0;;) {
            Piece* p = nullptr;
            {
                std::unique_lock lock(m_mutex);
                const auto ready = [&] {
                    return std::find_if(m_done.begin(), m_done.end(),
                                        [&](Piece* d) { return d->sequence == next; });
                };
                m_writerNext = next;
                m_writerWaits = true;
                m_doneReady.wait(lock, [&] { return m_stopped || ready() != m_done.end(); });
                m_writerWaits = false;
                if (m_stopped) return;
                const auto at = ready();
                p = *at;
                m_done.erase(at);
            }
            try {
                write(p->out);
            } catch (...) {
                m_writeError = std::current_exception();
                Stop();
                return;
            }
            if (p->more) {
                {
                    const std::lock_guard lock(m_mutex);
                    p->more = false;
                }
                m_partWritten.notify_all();
                continue;
            }
            ++next;
            m_lost += p->lost;
            if (m_inspector != nullptr) m_inspector->Take(Slot(*p));
            const bool finished = p->last || p->broken;
            p->broken = p->last = false;
            bool wake = false;
            {
                const std::lock_guard lock(m_mutex);
                m_free.push_back(p);
                wake = m_readerWaits;
            }
            if (wake) m_freeReady.notify_one();
            if (finished) return;
        }
    }

    std::size_t Slot(const Piece& p) const {
        return static_cast<std::size_t>(&p - m_pieces.data());
    }

    const PairTable& m_pairs;
    const WordConverter* m_words;
    LineForm m_form;
    ParallelConverter::Inspector* m_inspector;
    std::size_t m_pieceSize;
    std::vector<Piece> m_pieces;
    Room m_carry;

    std::mutex m_mutex;
    std::condition_variable m_freeReady, m_workReady, m_doneReady, m_partWritten, m_tailReady;
    // The words an open piece left waiting, in m_carry.
    struct Tail {
        std::size_t length;
        bool afterCr;
    };
    std::optional<Tail> m_tail;
    std::deque<Piece*> m_free, m_work, m_done;
    bool m_noMoreWork = false;
    unsigned m_workers;
    unsigned m_asleep = 0;  // converters waiting for work
    bool m_readerWaits = false;
    bool m_writerWaits = false;
    std::uint64_t m_writerNext = 0;  // the piece the writer waits for
    bool m_stopped = false;

    std::exception_ptr m_readError, m_writeError;
    std::uint64_t m_lost = 0;  // the writer's, read after it is joined
};

}  // namespace

ParallelConverter::ParallelConverter(ConversionTable table, ConversionDirection direction,
                                     LineForm form, unsigned workers, std::size_t piece)
    : m_ownPairs(std::make_unique<PairTable>(RulesOf(direction).pairTable(table))),
      m_pairs(*m_ownPairs),
      m_form(form),
      m_workers(std::max(workers, 1u)),
      m_piece(piece != 0 ? std::max<std::size_t>(piece, 2) : kDefaultPiece) {}

ParallelConverter::ParallelConverter(const PairTable& pairs, LineForm form, unsigned workers,
                                     std::size_t piece)
    : m_pairs(pairs),
      m_form(form),
      m_workers(std::max(workers, 1u)),
      m_piece(piece != 0 ? std::max<std::size_t>(piece, 2) : kDefaultPiece) {}

std::optional<std::uint64_t> ParallelConverter::Run(const Read& read, const Write& write,
                                                    const Progress& progress) {
    return Run(read, write, progress, nullptr);
}

std::optional<std::uint64_t> ParallelConverter::Run(const Read& read, const Write& write,
                                                    const Progress& progress,
                                                    Inspector* inspector) {
    std::optional<Pipeline> pipeline;
    try {
        // Room for more than the words an open piece leaves waiting.
        const std::size_t piece =
            m_words != nullptr ? std::max(m_piece, 4 * m_words->MaxHeld() + 4) : m_piece;
        pipeline.emplace(m_pairs, m_words, m_form, m_workers, piece, inspector);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return pipeline->Run(m_workers, read, write, progress);
}

unsigned DefaultJobs() { return std::clamp(AvailableProcessors(), 1u, 8u); }

namespace {

// The processors running nothing now, this thread's aside; all when the
// system does not say.
unsigned IdleProcessors() {
    const unsigned all = AvailableProcessors();
#if defined(__linux__)
    // The fourth field: the threads runnable now, of all there are.
    char text[128] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "re")) {
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = '\0';
        unsigned running = 0;
        if (std::sscanf(text, "%*s %*s %*s %u/", &running) == 1 && running >= 1) {
            const unsigned online = std::max(1u, std::thread::hardware_concurrency());
            const unsigned busy = running - 1;
            // Of the processors this process may use, the share others leave.
            return busy >= online
                       ? 0
                       : static_cast<unsigned>(std::uint64_t{all} * (online - busy) / online);
        }
    }
#endif
    return all;
}

}  // namespace

unsigned ConvertersFor(std::uint64_t size, unsigned jobs, bool asked) {
    constexpr std::uint64_t kEach = 1 << 20;  // bytes at least for each converter
    if (asked) return std::max(jobs, 1u);
    if (jobs <= 1 || size < kThreadedFrom) return 1;
    const auto byWork = static_cast<unsigned>(std::min<std::uint64_t>(size / kEach, jobs));
    return std::clamp(std::min(byWork, IdleProcessors()), 1u, jobs);
}

}  // namespace ziqiao::cli
