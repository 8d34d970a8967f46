#pragma once

#include <utility>
#include <vector>

#include "framework/Help.h"
#include "framework/ScopedService.h"
#include "platform/ByteString.h"

namespace ziqiao {

// Where the help page may be, first match wins: beside the executable and
// named after it, as the old help file was (the build tree has it there),
// then in the installed data folder, `dataFromBin` being that folder
// relative to the executable's.
std::vector<ByteString> HelpPageCandidates(const ByteString& exePath,
                                           const ByteString& dataFromBin);

// A short HTML page, opened with the desktop's program for it. Installs
// itself for its lifetime.
class HtmlHelp final : public HelpService {
public:
    explicit HtmlHelp(ByteString dataFromBin) : m_dataFromBin(std::move(dataFromBin)) {}

    void ShowHelp() override;

private:
    ByteString m_dataFromBin;
    ScopedService<&SetHelpService> m_installed{this};
};

}  // namespace ziqiao
