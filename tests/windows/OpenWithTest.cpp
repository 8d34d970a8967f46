// The window started as "Open with" starts it, with a file as its one
// argument: that file, made full, is the source it shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Utf16.h"
#include "tests/support/FileHelpers.h"
#include "ui/Resource.h"

namespace {

using ziqiao::Utf16;

struct Found {
    DWORD process;
    HWND window;
};

// The window of `process` that holds the source's edit.
HWND WindowOf(DWORD process) {
    Found found{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<Found*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != f->process || GetDlgItem(window, IDC_SOURCE_PATH) == nullptr) return TRUE;
            f->window = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// Starts the window in `folder` with `argument`, and gives the source it
// shows once it is up; then closes it as Esc would.
std::wstring SourceShown(const std::wstring& folder, const std::wstring& argument) {
    std::wstring line = L"\"" + Utf16(ZIQIAO_WINDOW_EXE) + L"\" \"" + argument + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &start, &process)) {
        ADD_FAILURE() << "not started: error " << GetLastError();
        return {};
    }
    HWND window = nullptr;
    for (int i = 0; i < 600 && window == nullptr; ++i) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
        window = WindowOf(process.dwProcessId);
    }
    std::wstring shown;
    if (window != nullptr) {
        wchar_t text[4096] = {};
        GetDlgItemTextW(window, IDC_SOURCE_PATH, text, 4096);
        shown = text;
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    } else {
        ADD_FAILURE() << "no window";
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the window did not close";
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return shown;
}

std::wstring Backslashed(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

TEST(OpenWith, TheFileArgumentBecomesTheSourceMadeFull) {
    const TempDir dir;
    WriteFile(dir / "桃花源.txt", "text");
    const std::wstring folder = Backslashed(Utf16(dir.path()));
    EXPECT_EQ(SourceShown(folder, folder + L"\\桃花源.txt"), folder + L"\\桃花源.txt");
    // As a shell gives a name from its current folder.
    EXPECT_EQ(SourceShown(folder, L"桃花源.txt"), folder + L"\\桃花源.txt");
    EXPECT_EQ(SourceShown(folder, L".\\sub\\..\\桃花源.txt"), folder + L"\\桃花源.txt");
}

}  // namespace
