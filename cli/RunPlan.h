#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "cli/CliMain.h"
#include "cli/CliOptions.h"
#include "cli/Outcomes.h"
#include "cli/TreeWalk.h"
#include "platform/ByteString.h"

namespace ziqiao::cli {

// One file to convert, or what the walk of a folder had to say, in the
// order of the run.
struct PlannedItem {
    PlannedItem(ByteString p, std::optional<ByteString> t, bool isFile, bool below)
        : path(std::move(p)), target(std::move(t)), file(isFile), inTree(below) {}
    ByteString path;
    std::optional<ByteString> target;  // below a folder, where it goes
    std::optional<WalkedFile> walked;  // below a folder, as the walk saw it
    bool file = true;
    bool inTree = false;
    ByteString said;  // messages waiting to be written in this order
    int status = kSuccess;
    bool done = false;
};

// What a run is to do: the files of the command line and those below its
// folders, each with where it goes.
struct RunPlan {
    std::deque<PlannedItem> items;
    // A pipe or device waits for its other end: such inputs are read in their turn.
    bool allRegular = true;
    // Many files are synced together, one file on its own.
    bool batch = false;
    std::size_t Files() const;
};

// Walks the folders of -r and, with -d, makes their copies' folders now;
// what is skipped and what fails there is said through `outcomes` (or
// kept in the plan's items, in its place among the files).
RunPlan PlanRun(const CliOptions& options, Outcomes& outcomes);

// The file the conversion of `input` replaces, or none for standard output;
// `below` is where a file below a folder goes.
std::optional<ByteString> TargetOf(const CliOptions& options, const ByteString& input,
                                   const std::optional<ByteString>& below);

// `name` in `folder`, with one separator between them whatever `folder`
// ends with.
ByteString JoinPath(const ByteString& folder, const ByteString& name);

// How many files may be converted at once: 1 where they go in turn.
std::size_t WorkersFor(const RunPlan& plan, const CliOptions& options, unsigned jobs);

}  // namespace ziqiao::cli
