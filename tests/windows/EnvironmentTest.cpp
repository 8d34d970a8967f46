#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The tests run in a Chinese locale, and Wine gives such a process the code
// page of a mainland Windows; on Windows itself the code page is the
// machine's own.
TEST(WindowsEnvironment, ChineseCodePageUnderWine) {
    if (!UnderWine()) GTEST_SKIP() << "the code page is the machine's own";
    EXPECT_EQ(GetACP(), 936u);
}

// A file with a Chinese name can be made, found by that name and removed.
// Wine needs the system's glibc locale zh_CN.UTF-8 for it: without that,
// making the file fails.
TEST(WindowsEnvironment, ChineseFileNameRoundTrip) {
    wchar_t folder[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
    const std::wstring name = L"字桥-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const std::wstring path = folder + name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "CreateFileW failed: error " << GetLastError();
    CloseHandle(file);

    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    if (search != INVALID_HANDLE_VALUE) {
        EXPECT_EQ(std::wstring(found.cFileName), name);
        FindClose(search);
    }
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "error " << GetLastError();
}

}  // namespace
