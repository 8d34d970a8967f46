#include "cli/Messages.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/FileAttributes.h"
#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"

// Windows has no gettext: the catalogues that msgfmt builds are read here,
// the language chosen as gettext chooses it (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG), else the user's own language; the messages of the sources where
// no catalogue has one.
namespace ziqiao::cli {
namespace {

// A catalogue in the GNU .mo format: the original texts sorted, each with
// its translation; a plural's original holds both English forms, its
// translation each form, NUL between them.
class Catalogue {
public:
    bool Load(const ByteString& path) {
        std::ifstream file(std::filesystem::path(Win32Path(path)), std::ios::binary);
        m_data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (m_data.size() < 28 || Word(0) != 0x950412DEu) return Clear();
        m_count = Word(8);
        m_originals = Word(12);
        m_translations = Word(16);
        if (!Fits(m_originals, m_count) || !Fits(m_translations, m_count)) return Clear();
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (!Fits(Word(m_originals + 8 * i + 4), Word(m_originals + 8 * i) + 1) ||
                !Fits(Word(m_translations + 8 * i + 4), Word(m_translations + 8 * i) + 1))
                return Clear();
        }
        // Only a language of one form is taken: the catalogues of Chinese.
        const std::string_view header = Find("");
        m_oneForm = header.find("nplurals=1;") != std::string_view::npos;
        return true;
    }

    // The translation of `original` (its first form for a plural), or "".
    std::string_view Find(std::string_view original) const {
        std::uint32_t low = 0, high = m_count;
        while (low < high) {
            const std::uint32_t mid = low + (high - low) / 2;
            const std::string_view key = String(m_originals, mid);
            const std::string_view first = key.substr(0, key.find('\0'));
            if (first == original) return String(m_translations, mid);
            if (first < original)
                low = mid + 1;
            else
                high = mid;
        }
        return {};
    }

    bool OneForm() const { return m_oneForm; }

private:
    bool Clear() {
        m_data.clear();
        m_count = 0;
        return false;
    }

    std::uint32_t Word(std::size_t at) const {
        std::uint32_t w = 0;
        std::memcpy(&w, m_data.data() + at, 4);
        return w;
    }

    bool Fits(std::uint64_t at, std::uint64_t size) const { return at + size <= m_data.size(); }

    std::string_view String(std::uint32_t table, std::uint32_t i) const {
        return {m_data.data() + Word(table + 8 * i + 4), Word(table + 8 * i)};
    }

    std::vector<char> m_data;
    std::uint32_t m_count = 0, m_originals = 0, m_translations = 0;
    bool m_oneForm = false;
};

Catalogue g_catalogue;  // loaded once by main(), before any thread

// The language of the system's words: the catalogue's, so that a Chinese
// message does not end in English.
LANGID g_causeLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

LANGID CauseLanguageOf(const ByteString& language) {
    if (language == "zh_CN") return MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    if (language == "zh_TW") return MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);
    return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

// FormatMessageW's text for `code`, without its full stop and line end:
// it ends a line of ours; "" where the system has none.
ByteString SystemWords(DWORD code, LANGID language) {
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, language, text, static_cast<DWORD>(std::size(text)), nullptr);
    // Language 0 is the system's own order of languages, for a system
    // without the one asked for.
    if (n == 0 && language != 0)
        n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, static_cast<DWORD>(std::size(text)), nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    if (n > 0 && (text[n - 1] == L'.' || text[n - 1] == L'\u3002')) --n;
    return Utf8(std::wstring_view(text, n));
}

ByteString Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? ByteString(value) : ByteString();
}

// The languages to try, best first: "zh_CN.UTF-8" tries zh_CN, then zh.
std::vector<ByteString> Languages() {
    ByteString locale = Variable("LC_ALL");
    if (locale.empty()) locale = Variable("LC_MESSAGES");
    if (locale.empty()) locale = Variable("LANG");
    if (locale.empty()) {
        wchar_t name[LOCALE_NAME_MAX_LENGTH];
        if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
            locale = Utf8(name);
            for (char& c : locale)
                if (c == '-') c = '_';
            // Traditional script or region: the traditional catalogue.
            if (locale.starts_with("zh_Hant") || locale == "zh_HK" || locale == "zh_MO")
                locale = "zh_TW";
            else if (locale.starts_with("zh_Hans") || locale == "zh_SG")
                locale = "zh_CN";
        }
    }
    if (locale.empty() || locale == "C" || locale.starts_with("C.") || locale == "POSIX") return {};
    // LANGUAGE is a list of choices, heeded where a language is set at all.
    ByteString list = Variable("LANGUAGE");
    if (list.empty()) list = locale;
    std::vector<ByteString> languages;
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t end = list.find(':', from);
        if (end == ByteString::npos) end = list.size();
        ByteString one = list.substr(from, end - from);
        one = one.substr(0, one.find_first_of(".@"));
        if (!one.empty()) {
            languages.push_back(one);
            if (const auto under = one.find('_'); under != ByteString::npos)
                languages.push_back(one.substr(0, under));
        }
        from = end + 1;
    }
    return languages;
}

}  // namespace

const char* Translated(const char* text) {
    const std::string_view found = g_catalogue.Find(text);
    return found.empty() ? text : found.data();
}

const char* Translated(const char* one, const char* many, std::uint64_t n) {
    if (g_catalogue.OneForm()) {
        const std::string_view found = g_catalogue.Find(one);
        if (!found.empty()) return found.data();
    }
    return n == 1 ? one : many;
}

void BindMessageCatalogue(const ByteString& programPath) {
    const ByteString locale = FolderOf(programPath) + "/" + ZIQIAO_DATA_FROM_BIN + "/locale/";
    for (const ByteString& language : Languages()) {
        if (language == "en") return;  // the sources' own
        if (g_catalogue.Load(locale + language + "/LC_MESSAGES/" + kTextDomain + ".mo")) {
            g_causeLanguage = CauseLanguageOf(language);
            return;
        }
    }
}

ByteString SystemCause(int err) {
    if (const DWORD code = Win32ErrorOfErrno(err); code != 0) {
        ByteString words = SystemWords(code, g_causeLanguage);
        if (!words.empty()) return words;
    }
    // The C runtime keeps the text of each thread apart.
    return std::strerror(err);
}

}  // namespace ziqiao::cli
