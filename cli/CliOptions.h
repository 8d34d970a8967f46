#pragma once

#include <optional>
#include <set>
#include <span>
#include <vector>

#include "convert/sets/CharacterSet.h"
#include "platform/ByteString.h"
#include "text/TextTypes.h"
#include "text/WordTables.h"

namespace ziqiao::cli {

struct CliOptions {
    enum class Action { Convert, Help, Version };

    Action action = Action::Convert;
    ConversionDirection direction = ToSimplified;
    std::vector<ByteString> inputs;    // "-" is standard input; none means it alone
    std::set<ByteString> unmatched;    // inputs that are patterns matching no file
    std::optional<ByteString> output;  // none for standard output ("-o -")
    std::optional<ByteString> outputDir;
    bool raw = true;  // false under --window-format: lines as the window writes them
    bool inPlace = false;
    bool keepLinks = false;  // write into a replaced file rather than rename over it
    bool report = false;
    bool reportAll = false;         // --report=all: also the forms that depend on the word
    bool words = true;              // by OpenCC's words; --chars: through the code tables alone
    std::optional<Region> region;   // --region; else the output set's
    bool phrases = false;           // --phrases: Taiwan's vocabulary too
    std::vector<ByteString> dicts;  // --dict FILE: the user's words, the last over the others
    bool strict = false;
    bool json = false;                     // --report-format=json: the outcomes as records
    std::optional<ByteString> reportFile;  // where the records go, else standard error
    ByteString label = "<stdin>";          // --label: standard input's name
    bool quiet = false;
    bool force = false;
    bool verbose = false;      // --version also says how the scan and threads run
    bool recursive = false;    // -r: the files below each input folder
    bool followLinks = false;  // -r follows symbolic links below the folders
    bool noSync = false;       // replaced files are not synced to disk
    bool update = false;       // -u: only inputs newer than their targets, as cp -u
    unsigned jobs = 0;  // processors: files at once, or one file's threads; 0 for all, up to 8
    // --from and --to: the sets read and written, and whether the script
    // changes (-s, -t) or only the encoding. Every pair but the window's two
    // goes through Unicode.
    SetId from = SetId::Big5;
    SetId to = SetId::Gb2312;
    bool script = true;
    bool throughUnicode = false;
    bool fromAuto = false;  // --from auto: each input's set found from its start
    bool toGiven = false;
};

struct ParsedOptions {
    std::optional<CliOptions> options;
    ByteString error;  // one line, when options is empty
};

// Reads the arguments after the program name, by getopt_long: short options
// may be grouped (-sq) and take their value joined or as the next argument
// (-oFILE, -o FILE); long ones may be shortened to any prefix that names one
// option only, and take their value after '=' or as the next argument.
// Options may follow the inputs; "--" ends them. --help and --version win
// over everything else. Not reentrant: getopt_long keeps its state in globals.
ParsedOptions ParseCliOptions(std::span<const ByteString> args);

// The text of --help.
ByteString HelpText();

}  // namespace ziqiao::cli
