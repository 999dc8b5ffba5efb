// The temporary objects FromHandle makes for handles nobody wraps: one per
// handle, of the handle's kind, borrowing it; an object that attached a
// handle owns it.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

namespace {
bool ImageListLives(HIMAGELIST h) { return ImageList_SetImageCount(h, 0) != FALSE; }
}  // namespace

TEST(HandleMaps, MenusBorrowedByTemporariesAndOwnedWhenAttached) {
  EXPECT_EQ(CMenu::FromHandle(nullptr), nullptr);
  HMENU h = ::CreatePopupMenu();
  CMenu* temp = CMenu::FromHandle(h);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp, CMenu::FromHandle(h));  // one per handle
  EXPECT_EQ(temp->m_hMenu, h);
  {
    CMenu borrowed;
    EXPECT_FALSE(borrowed.Attach(nullptr));
    ASSERT_TRUE(borrowed.Attach(h));
    EXPECT_EQ(borrowed.Detach(), h);
  }
  EXPECT_TRUE(::IsMenu(h));
  {
    CMenu owner;
    ASSERT_TRUE(owner.Attach(h));
  }
  EXPECT_FALSE(::IsMenu(h));  // the owner destroyed it, and the temporary went with it
  HMENU other = ::CreatePopupMenu();
  CMenu* second = CMenu::FromHandle(other);
  EXPECT_EQ(second->m_hMenu, other);
  EXPECT_TRUE(second->DestroyMenu());  // a temporary may destroy its handle when asked
  EXPECT_FALSE(::IsMenu(other));
}

TEST(HandleMaps, GdiTemporariesAreOfTheHandlesKind) {
  LOGFONT lf = {};
  lf.lfHeight = 12;
  HFONT font = ::CreateFontIndirectW(&lf);
  HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = ::CreateSolidBrush(RGB(4, 5, 6));
  EXPECT_NE(dynamic_cast<CFont*>(CGdiObject::FromHandle(font)), nullptr);
  EXPECT_NE(dynamic_cast<CPen*>(CGdiObject::FromHandle(pen)), nullptr);
  EXPECT_NE(dynamic_cast<CBrush*>(CGdiObject::FromHandle(brush)), nullptr);
  EXPECT_EQ(CFont::FromHandle(font), CGdiObject::FromHandle(font));
  // Deleting the handle takes its temporary along; the next ask makes a new one.
  ASSERT_TRUE(::DeleteObject(pen));
  EXPECT_EQ(::GetObjectType(pen), 0u);
  {
    CBrush owner;
    ASSERT_TRUE(owner.Attach(brush));
  }
  EXPECT_EQ(::GetObjectType(brush), 0u);
  ASSERT_TRUE(CGdiObject::FromHandle(font)->DeleteObject());
  EXPECT_EQ(::GetObjectType(font), 0u);
}

TEST(HandleMaps, ImageListTemporariesBorrowTheirLists) {
  HIMAGELIST h = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  ASSERT_TRUE(h);
  CImageList* temp = CImageList::FromHandle(h);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp, CImageList::FromHandle(h));
  {
    CImageList borrowed;
    ASSERT_TRUE(borrowed.Attach(h));
    EXPECT_EQ(borrowed.Detach(), h);
  }
  EXPECT_TRUE(ImageListLives(h));
  {
    CImageList owner;
    ASSERT_TRUE(owner.Attach(h));
  }
  EXPECT_FALSE(ImageListLives(h));
}
