#include "cli/Wildcards.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"

namespace ziqiao::cli {
namespace {

// The names `pattern` matches, with its folder as the user wrote it. Hidden
// and system files are left out, as the system's own commands leave them.
std::vector<ByteString> Matches(const ByteString& pattern) {
    const std::size_t cut = pattern.find_last_of("\\/:");
    const ByteString folder = cut == ByteString::npos ? ByteString() : pattern.substr(0, cut + 1);
    std::vector<ByteString> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(Win32Path(pattern).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
            continue;
        names.push_back(folder + Utf8(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The file system's order is its own (NTFS sorts, FAT does not).
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

void ExpandWildcards(std::vector<ByteString>& operands, std::set<ByteString>& unmatched) {
    std::vector<ByteString> expanded;
    for (ByteString& operand : operands) {
        if (operand.find_first_of("*?") == ByteString::npos) {
            expanded.push_back(std::move(operand));
            continue;
        }
        std::vector<ByteString> names = Matches(operand);
        if (names.empty()) {
            unmatched.insert(operand);
            expanded.push_back(std::move(operand));
            continue;
        }
        for (ByteString& name : names) expanded.push_back(std::move(name));
    }
    operands = std::move(expanded);
}

}  // namespace ziqiao::cli
