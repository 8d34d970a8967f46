// The tables as the system's own resources, found by start-up through the
// SDK's calls and lying in read-only pages; and what a program carries: the
// icon IDI_APP, the version record 1.0.0.1 and the manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "platform/win32/Utf16.h"
#include "resources/LinkedTables.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/RecordingMessageBox.h"

namespace {

ByteString Committed(const char* name) {
    return ReadFile(ByteString(ZIQIAO_SOURCE_DIR) + "/convert/tables/" + name);
}

std::string_view Bytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
    const HRSRC info = FindResourceW(module, name, type);
    if (info == nullptr) return {};
    const void* data = LockResource(LoadResource(module, info));
    return {static_cast<const char*>(data), SizeofResource(module, info)};
}

// Start-up finds both tables in this program, byte for byte the committed
// files, and uses them where they lie: in pages no one may write.
TEST(WindowsResources, TablesAreReadOnlyResourcesOfTheProgram) {
    const ziqiao::TableLookup found = ziqiao::FindTables();
    ASSERT_NE(found.tables.gbToBig5, nullptr);
    ASSERT_NE(found.tables.big5ToGb, nullptr);
    const HMODULE self = GetModuleHandleW(nullptr);
    EXPECT_EQ(SizeofResource(self, found.gbToBig5Info), 16544u);
    EXPECT_EQ(SizeofResource(self, found.big5ToGbInfo), 35908u);
    EXPECT_EQ(Bytes(self, L"GBTOBIG", MAKEINTRESOURCEW(10)), Committed("GBTOBIG.bin"));
    EXPECT_EQ(Bytes(self, L"BIGTOGB", MAKEINTRESOURCEW(10)), Committed("BIGTOGB.bin"));

    for (const void* table : {static_cast<const void*>(found.tables.gbToBig5),
                              static_cast<const void*>(found.tables.big5ToGb)}) {
        MEMORY_BASIC_INFORMATION page{};
        ASSERT_NE(VirtualQuery(table, &page, sizeof page), 0u);
        EXPECT_EQ(page.Protect, static_cast<DWORD>(PAGE_READONLY));
    }
}

class CountingWindow final : public ziqiao::ModalWindow {
public:
    explicit CountingWindow(int& runs) : m_runs(runs) {}
    int DoModal() override { return ++m_runs, IDCANCEL; }

private:
    int& m_runs;
};

// Over a module without the tables (a system library), start-up reports
// each, in order, and opens the window all the same; over the program's own
// module it reports nothing.
TEST(WindowsResources, StartupReportsEachMissingTable) {
    const struct {
        HMODULE module;
        std::vector<ByteString> messages;
    } cases[] = {
        {GetModuleHandleW(L"kernel32.dll"),
         {"fail to load GB2BIG Resource", "fail to load Fanzhuan Resource"}},
        {GetModuleHandleW(nullptr), {}},
    };
    for (const auto& c : cases) {
        ziqiao::RecordingMessageBox boxes;
        CConverterApp app;
        int runs = 0;
        app.SetMainWindowFactory([&runs] { return std::make_unique<CountingWindow>(runs); });
        EXPECT_EQ(ziqiao::RunApplication(app, "C:\\程序\\Converter.exe", c.module), 0);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(app.m_pszAppName, "Converter");
        EXPECT_EQ(app.m_pszHelpFilePath, "C:\\程序\\Converter.HLP");
        ASSERT_EQ(boxes.shown.size(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(boxes.shown[i].text, c.messages[i]);
            EXPECT_EQ(boxes.shown[i].caption, "Converter");
        }
        EXPECT_EQ(app.GetGbToBig5Table() != nullptr, c.messages.empty());
    }
}

// The section headers of a linked image, from the file.
std::vector<IMAGE_SECTION_HEADER> Sections(const ByteString& path) {
    const ByteString image = ReadFile(path);
    LONG pe = 0;
    std::memcpy(&pe, image.data() + 0x3C, sizeof pe);
    IMAGE_FILE_HEADER file{};
    std::memcpy(&file, image.data() + pe + 4, sizeof file);
    std::vector<IMAGE_SECTION_HEADER> sections(file.NumberOfSections);
    std::memcpy(sections.data(), image.data() + pe + 4 + sizeof file + file.SizeOfOptionalHeader,
                sections.size() * sizeof(IMAGE_SECTION_HEADER));
    return sections;
}

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_probe, nullptr) << "error " << GetLastError(); }
    void TearDown() override {
        if (m_probe != nullptr) FreeLibrary(m_probe);
    }
    HMODULE m_probe = LoadLibraryExW(ziqiao::Utf16(ZIQIAO_WINDOWS_PROBE).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
};

// The probe's exit status, run with `arguments`.
DWORD RunProbe(const std::wstring& arguments) {
    std::wstring command = L"\"" + ziqiao::Utf16(ZIQIAO_WINDOWS_PROBE) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("CreateProcessW failed: error " + std::to_string(GetLastError()));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// The program starts, finds its tables through the real calls and exits 0.
TEST_F(ProgramResources, StartsOverItsOwnTables) { EXPECT_EQ(RunProbe(L""), 0u); }

// The manifest's code page is UTF-8 for the program, whatever the system's:
// this test, without the manifest, has the locale's own.
TEST_F(ProgramResources, ManifestMakesTheCodePageUtf8) {
    if (GetACP() == CP_UTF8) GTEST_SKIP() << "the system's own code page is UTF-8 already";
    EXPECT_EQ(RunProbe(L"--code-page"), static_cast<DWORD>(CP_UTF8));
}

// IDI_APP (128): every size drawn for the desktop, 16 to 256 px, each of 16 colours.
TEST_F(ProgramResources, IconHasEverySizeDrawnInSixteenColours) {
    const std::string_view group = Bytes(m_probe, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14));
    ASSERT_GE(group.size(), 6u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(group.data());
    const unsigned count = bytes[4] | (bytes[5] << 8);
    ASSERT_EQ(count, 6u);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<std::pair<int, int>> seen;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* entry = bytes + 6 + 14 * i;
        const int width = entry[0], colours = entry[2], bits = entry[6] | (entry[7] << 8);
        EXPECT_EQ(colours, 16) << width;
        EXPECT_EQ(bits, 4) << width;
        seen.emplace_back(width, entry[1]);
    }
    // A width or height of 0 in the directory stands for 256.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {32, 32}, {16, 16}, {48, 48}, {64, 64}, {128, 128}, {0, 0}}));
    for (const int size : {16, 32, 48, 256}) {
        const HICON icon = static_cast<HICON>(
            LoadImageW(m_probe, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        EXPECT_NE(icon, nullptr) << size << ": the system cannot load it: error " << GetLastError();
        if (icon != nullptr) DestroyIcon(icon);
    }
}

// File and product version 1.0.0.1, and a description in Chinese.
TEST_F(ProgramResources, VersionRecordIs1001) {
    const std::string_view record = Bytes(m_probe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    ASSERT_FALSE(record.empty());
    const DWORD signature = 0xFEEF04BD;
    const auto at = record.find(std::string_view(reinterpret_cast<const char*>(&signature), 4));
    ASSERT_NE(at, std::string_view::npos);
    VS_FIXEDFILEINFO fixed{};
    ASSERT_LE(at + sizeof fixed, record.size());
    std::memcpy(&fixed, record.data() + at, sizeof fixed);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000001u);
    const std::wstring description = L"字桥";
    const std::string_view wide(reinterpret_cast<const char*>(description.data()),
                                description.size() * sizeof(wchar_t));
    EXPECT_NE(record.find(wide), std::string_view::npos) << "no 字桥 in UTF-16 in the record";
}

// Common controls 6, per-monitor DPI awareness, UTF-8 for any A function.
TEST_F(ProgramResources, ManifestAsksForControlsSixDpiAndUtf8) {
    const std::string_view manifest = Bytes(m_probe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                             "WindowsSettings\">PerMonitorV2",
                             ">UTF-8</activeCodePage>"})
        EXPECT_NE(manifest.find(part), std::string_view::npos) << part;
}

// Both this test program and the probe have their .rsrc section read-only.
TEST_F(ProgramResources, ResourceSectionIsReadOnlyInTheFile) {
    wchar_t self[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    for (const ByteString& path : {ziqiao::Utf8(self), ByteString(ZIQIAO_WINDOWS_PROBE)}) {
        bool found = false;
        for (const IMAGE_SECTION_HEADER& s : Sections(path)) {
            if (std::strncmp(reinterpret_cast<const char*>(s.Name), ".rsrc", 8) != 0) continue;
            found = true;
            EXPECT_EQ(s.Characteristics & IMAGE_SCN_MEM_WRITE, 0u) << path;
            EXPECT_NE(s.Characteristics & IMAGE_SCN_MEM_READ, 0u) << path;
        }
        EXPECT_TRUE(found) << path << " has no .rsrc";
    }
}

}  // namespace
