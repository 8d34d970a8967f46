#include "platform/win32/LongPath.h"

#include <vector>

#include "platform/win32/Utf16.h"

namespace ziqiao {
namespace {

// CreateDirectoryW's limit, the lowest: a folder's name leaves room for a
// file of 8.3 characters below it.
constexpr std::size_t kShortEnough = MAX_PATH - 12;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "\\?\" or "\\.\": no longer a path the system makes anything of.
bool IsPrefixed(std::wstring_view path) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
           (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]);
}

bool IsDrivePath(std::wstring_view path) {
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]);
}

std::wstring FullPath(const std::wstring& wide) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    }
    if (n == 0 || n >= full.size()) return {};
    full.resize(n);
    return full;
}

}  // namespace

std::wstring LongPathForm(std::wstring_view full) {
    std::wstring prefix;
    std::wstring_view rest;
    std::size_t kept = 0;  // names of the root that ".." cannot climb above
    if (IsPrefixed(full)) return std::wstring(full);
    if (IsDrivePath(full)) {
        prefix = std::wstring(L"\\\\?\\") + full[0] + L":";
        rest = full.substr(3);
    } else if (full.size() >= 3 && IsSeparator(full[0]) && IsSeparator(full[1]) &&
               !IsSeparator(full[2])) {
        prefix = L"\\\\?\\UNC";
        rest = full.substr(2);
        kept = 2;  // the server and the share
    } else {
        return std::wstring(full);
    }
    std::vector<std::wstring_view> names;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::wstring_view name = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (name.empty() || (name == L"." && names.size() >= kept)) continue;
        if (name == L".." && names.size() >= kept) {
            if (names.size() > kept) names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    // A UNC path is not one without its share.
    if (names.size() < kept) return std::wstring(full);
    std::wstring out = prefix;
    for (const std::wstring_view name : names) {
        out += L'\\';
        out += name;
    }
    // "C:\" stays a root.
    if (names.empty()) out += L'\\';
    return out;
}

std::wstring Win32Path(std::string_view path) {
    std::wstring wide = Utf16(path);
    if (IsPrefixed(wide) || (wide.size() < kShortEnough && IsDrivePath(wide))) return wide;
    // A short relative name may still lie in a long current folder.
    const std::wstring full = FullPath(wide);
    if (full.size() < kShortEnough) return wide;
    return LongPathForm(full);
}

}  // namespace ziqiao
