// The reader splits a file into groups in blocks of any size, stopping
// anywhere a helper asks, exactly as a plain reading of it line by line
// does: the same groups, the same comments dropped, the same errors at the
// same lines.
#include <fcntl.h>
#include <unistd.h>
#include "dxffiler.h"
#include "test_support.h"

namespace {

struct Split {
    std::vector<std::pair<int, std::string>> groups;
    std::vector<uint32_t> comments;   // the index of the group after each comment
    std::string first;                // the first comment before any group
    std::wstring err;
    size_t at = 0;                    // where splitting stopped (when it did not fail)
};

std::string trimmed(const std::string& s) {
    size_t a = 0, z = s.size();
    while (a < z && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (z > a && (s[z - 1] == ' ' || s[z - 1] == '\t')) --z;
    return s.substr(a, z - a);
}

bool codeOf(const std::string& t, int& v) {
    size_t k = 0;
    bool neg = false;
    if (k < t.size() && (t[k] == '-' || t[k] == '+')) neg = t[k++] == '-';
    if (k == t.size() || t.size() - k > 6) return false;
    v = 0;
    for (; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9') return false;
        v = v * 10 + (t[k] - '0');
    }
    if (neg) v = -v;
    return true;
}

// Line by line over the whole text, or over the whole lines before `stop`
// when it is inside the text (a group starting there or reaching past the
// last of them is left for later).
Split reference(const std::string& s, size_t stop) {
    Split r;
    if (s.compare(0, 18, "AutoCAD Binary DXF") == 0) {
        r.err = L"binary DXF is not supported";
        return r;
    }
    bool whole = stop >= s.size();
    size_t seen = s.size();
    if (!whole) {
        size_t nl = stop ? s.rfind('\n', stop - 1) : std::string::npos;
        seen = nl == std::string::npos ? 0 : nl + 1;
    }
    // The line at p: its text without the line end, and where the next begins.
    auto lineAt = [&](size_t p, std::string& text, size_t& next) {
        if (p >= seen) return false;
        size_t e = std::min(s.find('\n', p), seen);
        next = e < seen ? e + 1 : seen;
        if (e > p && s[e - 1] == '\r') --e;
        text = s.substr(p, e - p);
        return true;
    };
    size_t p = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    uint32_t line = 0;
    for (; p < stop;) {
        std::string codeText, value;
        size_t afterCode, afterValue;
        if (!lineAt(p, codeText, afterCode)) break;
        codeText = trimmed(codeText);
        if (codeText.empty() && afterCode >= seen) {
            // A trailing blank line: passed over at the end.
            if (whole) p = afterCode;
            break;
        }
        ++line;
        int code = 0;
        if (!codeOf(codeText, code)) {
            r.err = r.groups.empty() ? std::wstring(L"not a DXF file") : L"line " + std::to_wstring(line) + L": group code expected";
            return r;
        }
        if (!lineAt(afterCode, value, afterValue)) {
            if (whole) r.err = L"truncated: the file ends after the group code at line " + std::to_wstring(line);
            break;
        }
        ++line;
        if (code == 999) {
            if (r.groups.empty() && r.first.empty()) r.first = value;
            r.comments.push_back((uint32_t)r.groups.size());
        } else {
            r.groups.push_back({code, value});
        }
        p = afterValue;
    }
    r.at = p;
    return r;
}

// The reader's splitting of the file, in blocks of `block` bytes.
Split readerSplit(const TempDir& dir, const std::string& text, size_t block, size_t stop) {
    std::string file = dir.file("split.dxf");
    writeText(file, text);
    ZkDxfReadLimits old = zkSetDxfReadLimits({});
    ZkDxfReadLimits limits = old;
    limits.block = block;
    zkSetDxfReadLimits(limits);
    Split r;
    std::vector<DxfTag> tags;
    int fd = open(file.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    r.at = zkDxfSplitFile(fd, text.size(), stop, tags, r.comments, r.first, r.err);
    close(fd);
    zkSetDxfReadLimits(old);
    for (const DxfTag& t : tags) r.groups.push_back({t.code, text.substr(t.off, t.len)});
    return r;
}

void expectSame(const Split& want, const Split& got) {
    EXPECT_EQ(want.err, got.err);
    EXPECT_EQ(want.groups, got.groups);
    EXPECT_EQ(want.comments, got.comments);
    EXPECT_EQ(want.first, got.first);
    if (want.err.empty()) EXPECT_EQ(want.at, got.at);
}

const size_t kWhole = 1u << 30;
const size_t kBlocks[] = {1, 7, 63, 64, 65, kWhole};

void expectSplitAsByLines(const TempDir& dir, const std::string& text, const std::vector<size_t>& stops) {
    Split whole = reference(text, SIZE_MAX);
    // Held in memory, as kept drawings are split.
    std::vector<DxfTag> tags;
    bool ok = zkDxfTokenize(text.data(), text.size(), tags);
    EXPECT_EQ(whole.err.empty() && !whole.groups.empty(), ok);
    if (ok) {
        std::vector<std::pair<int, std::string>> groups;
        for (const DxfTag& t : tags) groups.push_back({t.code, text.substr(t.off, t.len)});
        EXPECT_EQ(whole.groups, groups);
    }
    for (size_t block : kBlocks) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        expectSame(whole, readerSplit(dir, text, block, SIZE_MAX));
        for (size_t stop : stops) {
            SCOPED_TRACE("stopping at " + std::to_string(stop));
            expectSame(reference(text, stop), readerSplit(dir, text, block, stop));
        }
    }
}

TEST(DxfSplit, TextsInEveryFormSplitAsReadLineByLine) {
    const std::string entity = "  0\nLINE\n  5\n1F\n330\n1A\n100\nAcDbEntity\n  8\n0\n 10\n0.5\n 20\n1.0\n 30\n0.0\n";
    struct Case {
        const char* what;
        std::string text;
        const wchar_t* err;   // as the reference gives it too
    } const cases[] = {
        {"groups as we write them", "  0\nSECTION\n  2\nENTITIES\n" + entity + "  0\nENDSEC\n  0\nEOF\n", L""},
        {"CR LF line ends", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n 10\r\n1.5\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", L""},
        {"a lone CR before the line feed and at the end", "  0\nSECTION\n  1\nvalue\r\r\n 10\r\n2\r\n  0\nEOF\r", L""},
        {"codes with signs, blanks, tabs and up to six digits",
         "0\na\n10\nb\n  10\nc\n10  \nd\n010\ne\n+10\nf\n-5\ng\n\t10\nh\n1071\ni\n100000\nj\n 1071\nk\n-100000\nl\n", L""},
        {"empty values and values of blanks", "  0\n\n  1\n   \n  2\n\t\n  0\nEOF\n", L""},
        {"values around a block's length",
         "  1\n" + std::string(62, 'a') + "\n  1\n" + std::string(63, 'b') + "\n  1\n" + std::string(64, 'c') + "\n  1\n" + std::string(65, 'd') +
             "\n  1\n" + std::string(200, 'e') + "\n  0\nEOF\n",
         L""},
        {"bytes above 127", "  1\n\xE6\xA0\x87\xE6\xB3\xA8\n  1\n\xFF\x80\x0A\n", L""},
        {"comments first, between groups and last", "999\nfirst\n999\nsecond\n  0\nSECTION\n999\nthird\n999\n\n  2\nHEADER\n999\nlast\n", L""},
        {"an empty first comment", "999\n\n999\nnamed\n  0\nEOF\n", L""},
        {"a byte-order mark", "\xEF\xBB\xBF  0\nSECTION\n  2\nHEADER\n", L""},
        {"a trailing blank line", "  0\nEOF\n\n", L""},
        {"a trailing line of blanks without a line feed", "  0\nEOF\n  \t", L""},
        {"no final line feed", "  0\nSECTION\n  0\nEOF", L""},
        {"nothing", "", L""},
        {"a byte-order mark alone", "\xEF\xBB\xBF", L""},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), L"binary DXF is not supported"},
        {"no DXF text", "hello\nworld\n", L"not a DXF file"},
        {"no DXF text after comments", "999\nc\nXX\nY\n", L"not a DXF file"},
        {"a code that is no number", "  0\nSECTION\nXX\nLINE\n", L"line 3: group code expected"},
        {"a blank line inside", "  0\nSECTION\n\n  2\nHEADER\n", L"line 3: group code expected"},
        {"a code of seven digits", "  0\nSECTION\n1000000\nx\n", L"line 3: group code expected"},
        {"a space inside a code", "  0\nSECTION\n 1 0\nx\n", L"line 3: group code expected"},
        {"a digit before a space in three columns", "  0\nSECTION\n1 0\nx\n", L"line 3: group code expected"},
        {"three columns of blanks", "  0\nSECTION\n   \nx\n", L"line 3: group code expected"},
        {"a decimal code", "  0\nSECTION\n10.0\nx\n", L"line 3: group code expected"},
        {"an error after comments", "999\na\n  0\nSECTION\n999\nb\nXX\n", L"line 7: group code expected"},
        {"CR LF error line", "  0\r\nSECTION\r\n  2\r\nX\r\nQ\r\n", L"line 5: group code expected"},
        {"the file ending after a code", "  0\nSECTION\n  2", L"truncated: the file ends after the group code at line 3"},
        {"the file ending after a code and its line feed", "  0\nSECTION\n  2\n", L"truncated: the file ends after the group code at line 3"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::wstring(c.err), reference(c.text, SIZE_MAX).err);
        expectSplitAsByLines(dir, c.text, {});
        // Every shorter file: cut inside a group, a line, a line end.
        for (size_t cut = 0; cut < c.text.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            std::string part = c.text.substr(0, cut);
            Split whole = reference(part, SIZE_MAX);
            for (size_t block : {(size_t)1, (size_t)7, kWhole}) expectSame(whole, readerSplit(dir, part, block, SIZE_MAX));
        }
    }
}

// A long text of groups in all forms, more lines than are looked ahead at
// once, split whole and stopping at places a helper might ask for.
TEST(DxfSplit, ALongTextOfMixedFormsSplitsAsReadLineByLine) {
    const char* codes[] = {"  0", "  8", " 10", "100", "330", "999", "0", "10", "  10", "+10", "-5", "1071", "100000", "\t10", "10 ", " 62"};
    const std::string values[] = {"LINE", "", "0.5", std::string(70, 'v'), "x\r", "  spaced  ", "\xE6\xA0\x87", "1.25e+02", "AcDbEntity"};
    std::string text = "999\nmade for the test\n";
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int g = 0; g < 3000; ++g) {
        const char* end = next() % 5 == 0 ? "\r\n" : "\n";
        text += codes[next() % (sizeof codes / sizeof *codes)];
        text += end;
        text += values[next() % (sizeof values / sizeof *values)];
        text += end;
    }
    text += "  0\nEOF\n";
    ASSERT_GT(text.size(), 20000u);
    // A group start, a line start inside a group, inside a line, the last byte.
    size_t groupStart = text.find("\n  0\n", text.size() / 2) + 1;
    std::vector<size_t> stops = {groupStart, groupStart + 4, text.size() / 3, text.size() - 1};
    TempDir dir;
    expectSplitAsByLines(dir, text, stops);
    // Broken near the end: the error names the same line.
    std::string broken = text.substr(0, text.size() - 8) + "  0\nEOF\n1O\nx\n";
    Split r = reference(broken, SIZE_MAX);
    ASSERT_NE(std::wstring::npos, r.err.find(L"group code expected"));
    expectSplitAsByLines(dir, broken, {});
}

}  // namespace
