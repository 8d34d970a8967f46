#include <gtest/gtest.h>

#include "platform/FileAttributes.h"

namespace {

// The names the command line makes from what it is given: "-d out a/"
// writes out/a, a temporary file goes into the folder of its target.
TEST(PathNames, FolderAndLastName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
    };
    const Case cases[] = {
        {"", ".", ""},
        {"/", "/", ""},
        {"a", ".", "a"},
        {"a/", "a", "a"},
        {"a//", "a", "a"},
        {"/a", "/", "a"},
        {"a/b", "a", "b"},
        {"a/b/", "a/b", "b"},
        {"..", ".", ".."},
        {"../", "..", ".."},
        {"a/..", "a", ".."},
        {"./a", ".", "a"},
        {"x/\xA4\xA4\xA4\xE5.txt", "x", "\xA4\xA4\xA4\xE5.txt"},  // bytes, not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ziqiao::FolderOf(c.path), c.folder) << '"' << c.path << '"';
        EXPECT_EQ(ziqiao::BaseName(c.path), c.base) << '"' << c.path << '"';
    }
}

}  // namespace
