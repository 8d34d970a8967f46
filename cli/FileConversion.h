#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "cli/Batch.h"
#include "cli/CharacterDisplay.h"
#include "cli/CliMain.h"
#include "cli/CliOptions.h"
#include "cli/FileIdentity.h"
#include "cli/InputCheck.h"
#include "cli/Outcomes.h"
#include "cli/OutputSink.h"
#include "cli/Progress.h"
#include "cli/Records.h"
#include "cli/System.h"
#include "cli/TreeWalk.h"
#include "convert/PairScan.h"
#include "convert/WordConverter.h"
#include "convert/sets/CharacterStage.h"
#include "convert/sets/Pivot.h"
#include "convert/sets/WordsOverCharacters.h"
#include "platform/ByteString.h"
#include "platform/UniqueFd.h"
#include "resources/LinkedTables.h"

namespace ziqiao::cli {

// What the conversion of one file has of its own.
struct FileJob {
    std::optional<ByteString> target;    // below a folder, where it goes
    Progress* progress = nullptr;        // the run's own where none
    unsigned threads = 1;                // for one large file
    Doing doing = Doing::Open;           // for a failure's message
    const WalkedFile* walked = nullptr;  // below a folder, as the walk saw it
    FileFacts facts;                     // what became of it, for its record
};

// Converts the run's files one by one, from any thread: what the files
// share (the files seen, the batch of replaced files, the pair table) is
// kept here.
class FileConverter {
public:
    FileConverter(const CliOptions& options, const CliStreams& streams, const SystemCalls& calls,
                  ConversionTable table, const WordConverter* words,
                  std::span<const char32_t> userWords, Outcomes& outcomes, bool batch);

    // `input` ("-" for standard input) converted to where it goes: every
    // failure is said, and the file's status given.
    int Convert(const ByteString& input, FileJob& job);
    // Before files are converted on several threads at once.
    void PrepareForThreads();
    // Puts what the batch holds in place.
    void Flush();

private:
    // What a conversion found, for its end.
    struct Outcome {
        std::uint64_t total = 0;  // bytes read
        std::uint64_t lost = 0;
        std::uint64_t refused = 0;  // places that are no code of the source set
        bool malformed = false;
        ByteString malformedText;  // "not clean BIG5: ..."
        ByteString counts;         // "3 characters lost to the filler"
        ByteString reportCounts;   // the same under --report
    };

    int Conclude(const Outcome& outcome, std::unique_ptr<OutputSink>& sink, UniqueFd& opened,
                 const FileStatus& st, const ByteString& input, const ByteString& name,
                 bool standardInput, int source, FileFacts& facts);
    int ThroughUnicode(const ByteString& input, const ByteString& name, bool standardInput,
                       int source, UniqueFd& opened, const FileStatus& st,
                       const std::optional<ByteString>& target, std::vector<unsigned char>& prefix,
                       bool whole, FileJob& job);
    ScriptStage* Stage(SetId from, SetId to);
    unsigned Converters(const FileStatus& st, const FileJob& job, bool heavy) const;
    int ConvertOrSay(const ByteString& input, FileJob& job);
    int ConvertOrThrow(const ByteString& input, const ByteString& name, bool standardInput,
                       FileJob& job);
    std::optional<FileIdentity> Commit(std::unique_ptr<OutputSink>& sink, UniqueFd& source,
                                       std::uint64_t bytes);
    // Flushes the batch with `lock` let go, so that the other threads go on
    // filling the next one; `lock` holds `m_shared` before and after.
    void FlushOutside(std::unique_lock<std::mutex>& lock);
    SourceCheck MakeCheck(const ByteString& name, ByteString* lines) const;
    UniqueFd OpenNamed(const ByteString& path, const FileJob& job, int& err) const;
    InputHold Hold() const;
    const PairTable& Pairs();
    void RefuseOutputThatIsInput(const FileStatus& st, const std::optional<ByteString>& target,
                                 const ByteString& name) const;
    // Whether a full disk met while the batch held files may have room now
    // that they are in place. Not for a stream, which cannot be read again,
    // nor with --report, whose lines so far would be said twice.
    bool RoomAfterFlush(const CFileException& e, const ByteString& input, bool standardInput);
    bool SeenBefore(const FileStatus& st);
    bool Seen(const std::optional<FileIdentity>& identity);
    std::unique_ptr<OutputSink> OpenOutput(const std::optional<ByteString>& target, FileJob& job);
    std::size_t Read(int fd, unsigned char* buffer, std::size_t count, const ByteString& name);
    std::function<std::size_t(unsigned char*, std::size_t)> PrefixThenSource(
        const std::vector<unsigned char>& prefix, int source, const ByteString& name,
        std::uint64_t& total);
    std::vector<unsigned char>& ReadPrefix(int fd, const ByteString& name);

    const CliOptions& m_options;
    const CliStreams& m_streams;
    const SystemCalls& m_calls;
    ConversionTable m_table;
    const WordConverter* m_words;
    std::span<const char32_t> m_userWords;  // through Unicode, over the built-in ones
    Outcomes& m_outcomes;
    std::optional<CharacterDisplay> m_display;
    std::optional<PairTable> m_pairs;
    std::optional<FileIdentity> m_outputIdentity;
    std::vector<FileIdentity> m_seen;  // the named inputs so far
    std::optional<CommitBatch> m_batch;
    // By output set, and whether it is between the legacy sets.
    std::map<std::pair<SetId, bool>, std::unique_ptr<ScriptStage>> m_stages;
    std::map<SetId, std::vector<char32_t>> m_lists;  // their words, where the user adds some
    std::mutex m_shared;  // the batch, the files seen and the stages, between workers
    std::condition_variable m_flushed;
    bool m_flushing = false;  // a batch taken out of `m_batch` is being put in place
};

}  // namespace ziqiao::cli
