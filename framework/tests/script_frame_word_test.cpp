// Documents opened from the framework go to Word when it can be reached,
// else to the desktop's opener.
#include <gtest/gtest.h>

#include <afxole.h>
#include <shellapi.h>
#include <word.h>
#include <worddoc.h>
#include <zkwin.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "FrameGlobeInfo.h"
#include "script_frame_office_util.h"

namespace {

// Opens documents through CFrameGlobeInfo::OpenXFile and checks whether Word or the desktop's
// opener gets them. SetUp makes a real docx under a name with an upper-case extension. The tests
// then look at calls_, the opener calls seen, and in the first one also at the document list of a
// running Word.
class OpenWordTest : public frametest::OfficeTree {
 protected:
  void SetUp() override {
    frametest::OfficeTree::SetUp();
    // Writes an empty file first, which also creates the folder; the stream below then replaces
    // the content.
    WriteFile("data/Report.DOCX", "");
    doc_ = Native("data/Report.DOCX");
    zkwd::WdDocument d;
    d.SetText(0, 0, L"计算书");
    std::ofstream(doc_, std::ios::binary) << d.SaveDocx();
  }
  std::string doc_;
};

}  // namespace

TEST_F(OpenWordTest, ADocumentReachesTheRunningWord) {
  _WordApplication app;
  ASSERT_TRUE(app.CreateDispatch(L"Word.Application"));
  // Word must be registered as running before the open, so that OpenXFile finds this instance.
  ASSERT_TRUE(ZkWdMakeRunning(app.m_lpDispatch));
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(doc_.c_str()), 0));
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(app.GetVisible());
  WordDocuments docs(app.GetDocuments());
  ASSERT_EQ(docs.GetCount(), 1);
  COleVariant one(1L);
  EXPECT_EQ(_WordDocument(docs.Item(&one)).GetFullName(), CString(doc_.c_str()));
  // opened again: found, not opened twice
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(doc_.c_str()), 0));
  EXPECT_EQ(docs.GetCount(), 1);
  COleVariant no(short(0)), orig(short(1));
  app.Quit(&no, &orig, &no);
}

TEST_F(OpenWordTest, AStartedWordIsShownAndHandedToTheUser) {
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(doc_.c_str()), 0));
  ASSERT_EQ(calls_.size(), 1u);
  // The verb is lower-case here and upper-case for the binary document below, which tells the two
  // routes apart.
  EXPECT_EQ(calls_[0].verb, L"open");
  EXPECT_EQ(ZkNativePath(calls_[0].file), doc_);
}

TEST_F(OpenWordTest, ABinaryDocumentGoesToTheOpener) {
  WriteFile("data/Old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'));
  std::string old = Native("data/Old.doc");
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(old.c_str()), 0));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].verb, L"OPEN");
  EXPECT_EQ(ZkNativePath(calls_[0].file), old);
}
