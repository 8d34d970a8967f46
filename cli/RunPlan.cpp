/*
 * Works out, before any file is converted, what a run has to do, where each result goes and how
 * many conversions may go on at once. PlanRun makes the output folder first, then takes the inputs
 * in order: a pattern without a match becomes an item that carries only a message, a folder under
 * -r is spread out by Tree, and the rest become files. Messages and failures of the planning stay
 * in items of their own, so they keep their place among the files. WorkersFor comes after PlanRun,
 * since it reads the finished list, and TargetOf gives the one rule for where a file goes.
 */
#include "cli/RunPlan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>
#include <utility>

#include "cli/FileIdentity.h"
#include "cli/LinkResolution.h"
#include "cli/Messages.h"
#include "cli/Outcomes.h"
#include "cli/QuotedName.h"
#include "cli/Records.h"
#include "cli/System.h"
#include "cli/TreeWalk.h"
#include "platform/FileAttributes.h"

namespace ziqiao::cli {
namespace {

// A failure to resolve or look at the path counts as not regular, so a missing input clears
// `allRegular` and the run goes in turn.
bool IsRegular(const ByteString& path) {
    const ResolvedPath resolved = ResolveLinks(path);
    FileStatus st;
    return resolved.error == 0 && StatusOf(resolved.path, st) == 0 && st.Regular();
}

bool IsFolder(const ByteString& path) {
    const ResolvedPath resolved = ResolveLinks(path);
    FileStatus st;
    return resolved.error == 0 && StatusOf(resolved.path, st) == 0 && st.Folder();
}

CFileException ErrnoException(int err, const ByteString& path) {
    return CFileException(CFileException::ErrnoToCause(err, path), err, path);
}

// As mkdir -p: the missing parents first, each with the mode the umask
// gives; another run making the same folders at once is no failure.
int MakeFolders(const ByteString& path) {
    // The whole path is tried first, so parents are looked at only on ENOENT. With just "a" there,
    // "a/b/c" fails, "a/b" is made by the recursion, and the last line then makes "a/b/c".
    const int err = cli::MakeFolder(path);
    if (err != ENOENT) return err;
    // Trailing separators go first, so that the cut below takes off a name: "a/b/" becomes "a/b"
    // and then "a".
    ByteString parent = path;
    while (!parent.empty() && LastSeparator(parent) == parent.size() - 1) parent.pop_back();
    const std::size_t at = LastSeparator(parent);
    // No separator, or only a leading one, leaves no parent to make. This ends the recursion, with
    // the first ENOENT as the answer.
    if (at == ByteString::npos || at == 0) return err;
    parent.resize(at);
    if (const int parentErr = MakeFolders(parent); parentErr != 0) return parentErr;
    return cli::MakeFolder(path);
}

// Sets `status` only on failure; a caller that uses the same variable again must reset it itself.
bool MakeFolder(const ByteString& path, int& status, Outcomes& outcomes) {
    const int err = cli::MakeFolder(path);
    if (err == 0) return true;
    outcomes.SayFileError(ErrnoException(err, path), Doing::Write);
    status = kFileFailed;
    return false;
}

// The files below `root`, each to be converted on its own; with -d into
// the same names under DIR/ROOT.
void Tree(const CliOptions& options, const ByteString& root, std::deque<PlannedItem>& items,
          Outcomes& outcomes) {
    // A scratch item that gathers what is said about one entry. It is no file, so Files() does not
    // count it.
    PlannedItem said{root, std::nullopt, false, true};
    const Outcomes::Collecting collecting(said.said);
    // Copies the scratch item into the list only if it has something to tell, then empties it for
    // the next entry. `collecting` stays bound to the same string, so it must be cleared here and
    // not replaced.
    auto keep = [&] {
        if (!said.said.empty() || said.status != kSuccess) items.push_back(said);
        said.said.clear();
        said.status = kSuccess;
    };
    std::optional<ByteString> base;
    if (options.outputDir) {
        // With -d out, the root "src/photos" goes to "out/photos". If that folder cannot be made,
        // the tree is not walked and one failed item stands for it.
        base = JoinPath(*options.outputDir, BaseName(root));
        if (!MakeFolder(*base, said.status, outcomes)) {
            keep();
            return;
        }
    }
    // A folder's entry comes before those it holds, so making one level at a time is enough here.
    // The walk has ended before the loop starts, so folders made by the loop do not turn up in it.
    for (const TreeEntry& entry : WalkTree(root, options.followLinks)) {
        const std::optional<ByteString> target =
            base ? std::optional(*base + "/" + entry.relative) : std::nullopt;
        switch (entry.kind) {
            case TreeEntry::Kind::Folder:
                if (target) MakeFolder(*target, said.status, outcomes);
                break;
            case TreeEntry::Kind::File:
                // The file goes straight into the list. The scratch item is empty at this point,
                // so keep() adds nothing after it.
                items.emplace_back(entry.path, target, true, true);
                items.back().walked =
                    WalkedFile{root, entry.relative, entry.identity, entry.throughLink};
                break;
            case TreeEntry::Kind::Skipped:
                // Skipped as asked: named, and no failure.
                outcomes.Say(ByteString(kProgram) + ": " + QuotedName(entry.path) + ": " +
                             entry.why + "\n");
                outcomes.Skipped();
                break;
            case TreeEntry::Kind::Failed:
                outcomes.SayFileError(ErrnoException(entry.error, entry.path), Doing::Open);
                said.status = kFileFailed;
                break;
        }
        keep();
    }
}

// Whether the files could go in any order: no file is named twice, and
// none is the output of another. Otherwise the order of the names
// decides which is converted, and they go in turn.
bool Independent(const RunPlan& plan, const CliOptions& options) {
    // Identities are compared rather than names, so "a", "./a" and a hard link to it count as one
    // file. A file whose identity cannot be had makes the answer false.
    std::set<std::pair<std::uint64_t, std::uint64_t>> inputs;
    for (const PlannedItem& item : plan.items) {
        if (!item.file) continue;
        const std::optional<FileIdentity> id = IdentityOfAnyFile(item.path);
        if (!id || !inputs.insert({id->volume, id->file}).second) return false;
    }
    for (const PlannedItem& item : plan.items) {
        if (!item.file) continue;
        const std::optional<ByteString> target = TargetOf(options, item.path, item.target);
        // No target means standard output, where the results have to follow one another.
        if (!target) return false;
        // A target that does not exist yet has no identity and cannot be an input. In place, each
        // target is its own input, so the match is expected and is not held against it.
        if (const std::optional<FileIdentity> id = IdentityOfAnyFile(*target);
            id && !options.inPlace && inputs.count({id->volume, id->file}) > 0)
            return false;
    }
    return true;
}

}  // namespace

std::size_t RunPlan::Files() const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const PlannedItem& i) { return i.file; }));
}

RunPlan PlanRun(const CliOptions& options, Outcomes& outcomes) {
    std::vector<ByteString> inputs = options.inputs;
    // No input at all becomes the single input "-", so the loop below still has an item to plan.
    if (inputs.empty()) inputs.push_back("-");
    RunPlan plan;
    // A single folder under -r counts as a batch whatever it holds, since it has not been walked
    // yet.
    plan.batch = inputs.size() > 1 || options.recursive;
    if (options.outputDir) {
        // Without the folder no file has anywhere to go: said once.
        if (const int err = MakeFolders(*options.outputDir); err != 0) {
            // This failed item is then the whole plan: it is no file, so Files() gives 0 and no
            // input is planned.
            PlannedItem& item =
                plan.items.emplace_back(*options.outputDir, std::nullopt, false, false);
            const Outcomes::Collecting collecting(item.said);
            outcomes.SayFileError(ErrnoException(err, *options.outputDir), Doing::Write);
            item.status = kFileFailed;
            return plan;
        }
    }
    for (const ByteString& input : inputs) {
        if (options.unmatched.count(input) > 0) {
            PlannedItem& item = plan.items.emplace_back(input, std::nullopt, false, false);
            item.said = Outcomes::FileLine(input, _("no file matches this pattern"), 0);
            item.status = kFileFailed;
            if (options.json) {
                FileFacts facts;
                facts.error = QuotedName(input) + ": " + _("no file matches this pattern");
                item.said += FileRecord(input, kFileFailed, facts);
            }
        } else if (options.recursive && IsFolder(input)) {
            Tree(options, input, plan.items, outcomes);
        } else {
            // Without -r a folder ends up here too, planned as a file, and clears `allRegular`.
            // Files from Tree need no such check, as the walk lists only regular ones as files.
            plan.items.emplace_back(input, std::nullopt, true, false);
            plan.allRegular = plan.allRegular && IsRegular(input);
        }
    }
    return plan;
}

// The first rule that applies wins. A tree file planned without -d has no `below`, so in place it
// still gets its own path. With an output folder only the base name is kept: "src/a.txt" goes to
// "out/a.txt".
std::optional<ByteString> TargetOf(const CliOptions& options, const ByteString& input,
                                   const std::optional<ByteString>& below) {
    if (below) return below;
    if (options.inPlace) return input;
    if (options.output) return *options.output;
    if (options.outputDir) return JoinPath(*options.outputDir, BaseName(input));
    return std::nullopt;
}

ByteString JoinPath(const ByteString& folder, const ByteString& name) {
    // The test for empty comes first because size() - 1 would wrap round to npos, which
    // LastSeparator gives where there is no separator.
    if (!folder.empty() && LastSeparator(folder) == folder.size() - 1) return folder + name;
    return folder + "/" + name;
}

std::size_t WorkersFor(const RunPlan& plan, const CliOptions& options, unsigned jobs) {
    // Files written to standard output go one after another; files of their
    // own, up to one on each processor.
    const bool toFiles = options.outputDir || options.inPlace || options.output;
    const std::size_t files = plan.Files();
    // Independent comes last because it looks up every file, which the cheaper tests often spare.
    // With 8 jobs and 3 files the answer is 3.
    if (toFiles && plan.allRegular && files > 1 && jobs > 1 && Independent(plan, options))
        return std::min<std::size_t>(jobs, files);
    return 1;
}

}  // namespace ziqiao::cli
