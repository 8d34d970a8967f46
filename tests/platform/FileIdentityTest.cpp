#include "platform/FileIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/FileHelpers.h"

namespace {

// Paths that lead to one file give one identity; another file, even with
// the same bytes, gives another; a missing file gives none.
TEST(FileIdentityTest, OneFileWhateverThePath) {
    TempDir dir;
    WriteFile(dir / "a.txt", "same");
    WriteFile(dir / "b.txt", "same");
    std::filesystem::create_hard_link(FsPath(dir / "a.txt"), FsPath(dir / "link.txt"));
    std::filesystem::create_directory(FsPath(dir / "sub"));

    const std::optional<ziqiao::FileIdentity> a = ziqiao::IdentityOf(dir / "a.txt");
    ASSERT_TRUE(a.has_value());
    for (const ByteString& same : {dir / "./a.txt", dir / "sub/../a.txt", dir / "link.txt"})
        EXPECT_EQ(ziqiao::IdentityOf(same), a) << same;
    for (const ByteString& other : {dir / "b.txt", dir / "sub", dir.path()}) {
        const std::optional<ziqiao::FileIdentity> id = ziqiao::IdentityOf(other);
        ASSERT_TRUE(id.has_value()) << other;
        EXPECT_NE(id, a) << other;
    }
    EXPECT_EQ(ziqiao::IdentityOf(dir / "missing.txt"), std::nullopt);
}

}  // namespace
