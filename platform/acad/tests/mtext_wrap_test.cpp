// Multiline text with a width: lines break at blanks and around CJK characters, measured in the text's style.
#include <cmath>
#include <memory>
#include "shx_fixture.h"
#include "test_support.h"

namespace {
std::vector<std::wstring> lines(const AcDbMText& m) {
    std::vector<std::wstring> l;
    m.textLines(l);
    return l;
}
// The name becomes part of the test's name, so it holds letters only. A width of 0 turns wrapping
// off.
struct WrapCase { const char* name; const wchar_t* contents; double width; std::vector<std::wstring> expected; };
}  // namespace

class MTextWrap : public ::testing::TestWithParam<WrapCase> {};
TEST_P(MTextWrap, BreaksAtWordsWithTheStylesMetrics) {
    TempDir dir;
    AcDbDatabase db(true, true);
    std::string shx = writeMeasureShx(dir);
    // The style refers to a font file in the temporary directory, so that directory has to outlive
    // the measuring.
    AcDbObjectId style = addStyle(&db, L"WRAP", std::wstring(shx.begin(), shx.end()));
    AcDbMText m;
    m.setTextStyle(style);
    m.setTextHeight(1);   // each character advances 1
    // With one unit per character the width is a character count: "LL LLL" fills 6 exactly, and
    // the next word would make it 8.
    m.setWidth(GetParam().width);
    m.setContents(GetParam().contents);
    EXPECT_EQ(GetParam().expected, lines(m));
}
// In the format code case \L is the underline switch and takes one L, so LLL, a blank and LL make
// 6. \P then starts a paragraph whose 8 characters need two lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, MTextWrap,
    ::testing::Values(WrapCase{"FitsExactly", L"LL LLL L LLLL", 6, {L"LL LLL", L"L LLLL"}},
                      WrapCase{"NoWidthNoWrap", L"LL LLL L LLLL", 0, {L"LL LLL L LLLL"}},
                      WrapCase{"LongWordKeepsItsLine", L"L LLLLLLLL L", 6, {L"L", L"LLLLLLLL", L"L"}},
                      WrapCase{"ParagraphsWrapEachAndFormatCodesDoNotCount", L"{\\LLLL} LL\\PLLLL LLL", 6,
                               {L"LLL LL", L"LLLL", L"LLL"}},
                      WrapCase{"BlankRunsDoNotStartALine", L"LLL    LLL", 5, {L"LLL", L"LLL"}}),
    [](const ::testing::TestParamInfo<WrapCase>& i) { return std::string(i.param.name); });

TEST(MTextWrapCjk, BreaksBetweenCharactersAndKeepsClosingMarksAttached) {
    // no font file: every character counts one height
    AcDbMText m;
    m.setTextHeight(2);
    // Each character counts 2, so three fit on a line.
    m.setWidth(6);
    m.setContents(L"中文字符测试");
    EXPECT_EQ((std::vector<std::wstring>{L"中文字", L"符测试"}), lines(m));
    m.setContents(L"中文，字符。测试");
    EXPECT_EQ((std::vector<std::wstring>{L"中文，", L"字符。", L"测试"}), lines(m));
    // The letters, the blank and one more character would take 8, so the line breaks at the blank,
    // which neither line keeps.
    m.setContents(L"ab 中文字");
    EXPECT_EQ((std::vector<std::wstring>{L"ab", L"中文字"}), lines(m));
    // the plain text keeps the paragraphs as they were written
    EXPECT_STREQ(L"ab 中文字", m.text().kACharPtr());
}

TEST(MTextWrapCjk, ExplodeAndFragmentsFollowTheWrappedLines) {
    AcDbMText m;
    m.setTextHeight(2);
    m.setWidth(6);
    m.setLocation(AcGePoint3d(10, 20, 0));
    m.setContents(L"中文字符测试");
    AcDbVoidPtrArray parts;
    // The array receives new entities that belong to the caller, hence the deletes below.
    ASSERT_EQ(Acad::eOk, m.explode(parts));
    ASSERT_EQ(2, parts.length());
    auto* second = AcDbText::cast(static_cast<AcDbEntity*>(parts[1]));
    ASSERT_TRUE(second);
    EXPECT_STREQ(L"符测试", second->textStringConst());
    // the second baseline is one line spacing (5/3 of the height) below the first
    auto* first = AcDbText::cast(static_cast<AcDbEntity*>(parts[0]));
    EXPECT_NEAR(first->position().y - 2 * 5.0 / 3.0, second->position().y, kTol);
    for (void* p : parts) delete static_cast<AcDbEntity*>(p);
    std::vector<std::wstring> got;
    // A lambda without captures converts to the plain callback, so the vector travels through
    // param. Returning 1 asks for the next fragment.
    m.explodeFragments([](AcDbMTextFragment* f, void* param) {
        static_cast<std::vector<std::wstring>*>(param)->push_back(f->text.kACharPtr());
        return 1;
    }, &got);
    EXPECT_EQ((std::vector<std::wstring>{L"中文字", L"符测试"}), got);
    // One line of height 2 plus one spacing of 3.333 gives 5.333 for two lines.
    EXPECT_NEAR(2 + 2 * 5.0 / 3.0, m.actualHeight(), kTol);
}
