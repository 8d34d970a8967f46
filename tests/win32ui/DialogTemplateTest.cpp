#include <gtest/gtest.h>

#include <cstring>

#include "framework/win32ui/Dialog.h"
#include "platform/win32/Utf16.h"
#include "ui/Resource.h"

namespace {

using ziqiao::BuildDialogTemplateEx;

// Reads the template as the dialog manager does, from a byte offset.
class Reader {
public:
    explicit Reader(const std::vector<WORD>& words) : m_words(words) {}
    WORD Word() { return m_words.at(m_at++); }
    DWORD Dword() {
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    std::wstring String() {
        std::wstring s;
        for (WORD w = Word(); w != 0; w = Word()) s.push_back(static_cast<wchar_t>(w));
        return s;
    }
    void AlignToDword() { m_at += m_at % 2; }
    std::size_t ByteOffset() const { return m_at * sizeof(WORD); }
    bool AtEnd() const { return m_at == m_words.size(); }

private:
    const std::vector<WORD>& m_words;
    std::size_t m_at = 0;
};

TEST(DialogTemplateEx, HeaderIsTheExtendedOneWithTheFont) {
    const ziqiao::DialogTemplate& tmpl = ziqiao::AboutDialogTemplate();
    const std::vector<WORD> bytes = BuildDialogTemplateEx(tmpl);
    Reader r(bytes);
    EXPECT_EQ(r.Word(), 1);       // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);  // signature
    EXPECT_EQ(r.Dword(), 0u);     // helpID
    EXPECT_EQ(r.Dword(), tmpl.exStyle);
    EXPECT_EQ(r.Dword(), tmpl.style);
    EXPECT_EQ(r.Word(), tmpl.controls.size());
    EXPECT_EQ(r.Word(), 0);  // x, y, cx, cy
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 235);
    EXPECT_EQ(r.Word(), 55);
    EXPECT_EQ(r.Word(), 0);  // no menu
    EXPECT_EQ(r.Word(), 0);  // the dialog class
    EXPECT_EQ(r.String(), L"关于 字桥");
    EXPECT_EQ(r.Word(), 9);                     // points
    EXPECT_EQ(r.Word(), 0);                     // weight
    EXPECT_EQ(r.Word(), DEFAULT_CHARSET << 8);  // italic, charset
    EXPECT_EQ(r.String(), L"宋体");
}

// Every item of both templates, read back: on a 4-byte boundary, with the
// child styles added, the class as its ordinal and the text or the icon.
TEST(DialogTemplateEx, ItemsReadBackAlignedInTemplateOrder) {
    for (const ziqiao::DialogTemplate* tmpl :
         {&ziqiao::ConvertDialogTemplate(), &ziqiao::AboutDialogTemplate()}) {
        SCOPED_TRACE(tmpl->objectName);
        const std::vector<WORD> bytes = BuildDialogTemplateEx(*tmpl);
        Reader r(bytes);
        for (int i = 0; i < 15; ++i) r.Word();  // up to the caption
        r.String();
        r.Word();
        r.Word();
        r.Word();
        r.String();
        for (const ziqiao::ControlTemplate& c : tmpl->controls) {
            SCOPED_TRACE(c.objectName);
            r.AlignToDword();
            EXPECT_EQ(r.ByteOffset() % 4, 0u);
            EXPECT_EQ(r.Dword(), 0u);  // helpID
            EXPECT_EQ(r.Dword(), 0u);  // exStyle
            EXPECT_EQ(r.Dword(), c.style | WS_CHILD | WS_VISIBLE);
            EXPECT_EQ(static_cast<short>(r.Word()), c.x);
            EXPECT_EQ(static_cast<short>(r.Word()), c.y);
            EXPECT_EQ(static_cast<short>(r.Word()), c.cx);
            EXPECT_EQ(static_cast<short>(r.Word()), c.cy);
            EXPECT_EQ(static_cast<int>(r.Dword()), c.id);
            EXPECT_EQ(r.Word(), 0xFFFF);
            EXPECT_EQ(r.Word(), ziqiao::ControlClassAtom(c.controlClass));
            if (c.iconId != 0) {
                EXPECT_EQ(r.Word(), 0xFFFF);
                EXPECT_EQ(r.Word(), c.iconId);
            } else {
                EXPECT_EQ(ziqiao::Utf8(r.String()), c.text);
            }
            EXPECT_EQ(r.Word(), 0);  // creation data
        }
        EXPECT_TRUE(r.AtEnd());
    }
}

// The first item of the About box, byte for byte: the icon static, which
// follows a header of odd length and so needs the padding.
TEST(DialogTemplateEx, IconItemBytes) {
    const std::vector<WORD> bytes = BuildDialogTemplateEx(ziqiao::AboutDialogTemplate());
    // Header: 15 words, the caption 5 + NUL, the font 3, the face 2 + NUL:
    // 27 words, padded to 28, so the item starts at byte 56.
    const WORD expected[] = {0,  0,      0,      0,      0x0003, 0x5000, 11,  17, 20,
                             20, 0xFFFF, 0xFFFF, 0xFFFF, 0x0082, 0xFFFF, 128, 0};
    ASSERT_GE(bytes.size(), 28 + std::size(expected));
    EXPECT_EQ(bytes[26], 0);  // the face's NUL
    EXPECT_EQ(bytes[27], 0);  // the padding
    EXPECT_EQ(std::memcmp(bytes.data() + 28, expected, sizeof(expected)), 0);
}

}  // namespace
