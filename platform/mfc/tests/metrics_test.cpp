// The desktop's non-client metrics and fonts.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndmetrics.h>

namespace {

// Fills a NONCLIENTMETRICS through SystemParametersInfo and checks its fonts and scroll bar width,
// then makes a font from the message font and reads it back; a null buffer makes the call return
// FALSE.
TEST(NonClientMetrics, MessageFontAndSizes) {
  NONCLIENTMETRICS ncm;
  memset(&ncm, 0, sizeof(ncm));
  ncm.cbSize = 500;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, &ncm, 0));
  EXPECT_EQ(500u, ncm.cbSize);
  EXPECT_STREQ(L"宋体", ncm.lfMessageFont.lfFaceName);
  // A negative lfHeight gives the character height, a positive one the cell height.
  EXPECT_LT(ncm.lfMessageFont.lfHeight, 0);
  EXPECT_EQ(FW_NORMAL, ncm.lfMessageFont.lfWeight);
  EXPECT_EQ(FW_BOLD, ncm.lfCaptionFont.lfWeight);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), ncm.iScrollWidth);
  // A font made from it is a font.
  HFONT font = CreateFontIndirect(&ncm.lfMessageFont);
  ASSERT_NE(nullptr, font);
  LOGFONT back;
  EXPECT_TRUE(ZkFontInfo(font, &back));
  EXPECT_EQ(ncm.lfMessageFont.lfHeight, back.lfHeight);
  DeleteObject(font);
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, nullptr, 0));
}

}  // namespace
