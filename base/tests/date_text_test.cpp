// Date helpers: formatting, parsing, shifting.
#include <gtest/gtest.h>

#include <ATLComTime.h>
#include <windows.h>
#include <zkwin.h>

#include "StringOpr.h"
#include "test_util.h"

namespace {

TEST(DateText, TimeToTextKinds) {
  COleDateTime d(2016, 5, 13, 9, 5, 7);
  CString out = L"junk";
  // The last argument picks the form: 0 for the time, 1 for the date, 2 for both.
  EXPECT_EQ(1, CStringOpr::Time2CString(out, d, 0));
  EXPECT_EQ(CString(L"09:05:07"), out);
  EXPECT_EQ(1, CStringOpr::Time2CString(out, d, 1));
  EXPECT_EQ(CString(L"2016-05-13"), out);
  EXPECT_EQ(1, CStringOpr::Time2CString(out, d, 2));
  EXPECT_EQ(CString(L"2016-05-13 09:05:07"), out);

  COleDateTime bad;
  bad.SetStatus(COleDateTime::invalid);
  // An invalid date fails and a null date succeeds, yet both leave the text empty.
  EXPECT_EQ(0, CStringOpr::Time2CString(out, bad, 2));
  EXPECT_TRUE(out.IsEmpty());
  COleDateTime null;
  null.SetStatus(COleDateTime::null);
  // Filled again so that the empty result must come from the call below and not from the one
  // before.
  out = L"junk";
  EXPECT_EQ(1, CStringOpr::Time2CString(out, null, 2));
  EXPECT_TRUE(out.IsEmpty());
}

TEST(DateText, RoundTripsThroughText) {
  // The kind travels as a digit in text so that one array can hold both columns.
  const wchar_t* texts[][2] = {
      {L"2016-05-13 23:30:00", L"2"}, {L"1999-12-31 00:00:01", L"2"}, {L"2024-02-29", L"1"},
      {L"12:34:56", L"0"},            {L"00:00:00", L"0"},            {L"1850-07-04 06:00:00", L"2"},
  };
  for (auto& t : texts) {
    // Turns the digit into its number: '2' - '0' is 2.
    const int kind = t[1][0] - L'0';
    COleDateTime d;
    EXPECT_EQ(1, CStringOpr::CString2Time(d, t[0], kind)) << t[0];
    EXPECT_EQ(COleDateTime::valid, d.GetStatus()) << t[0];
    CString back;
    EXPECT_EQ(1, CStringOpr::Time2CString(back, d, kind));
    EXPECT_EQ(CString(t[0]), back);
  }
}

TEST(DateText, ParseFailures) {
  // Starts as a valid date, so the checks below show that a failed parse overwrites both status
  // and value.
  COleDateTime d(2000, 1, 1, 0, 0, 0);
  EXPECT_EQ(0, CStringOpr::CString2Time(d, L"not a date", 2));
  EXPECT_EQ(COleDateTime::invalid, d.GetStatus());
  EXPECT_EQ(0.0, d.m_dt);
  for (const wchar_t* bad : {L"2016-13-01", L"2016-02-30", L"25:00:00", L"12:61", L"2016-05-13 x"}) {
    EXPECT_EQ(0, CStringOpr::CString2Time(d, bad, 2)) << bad;
    EXPECT_EQ(COleDateTime::invalid, d.GetStatus()) << bad;
  }
  // OLE dates end with the year 9999. This failure leaves -1 in m_dt, where a text that is no date
  // leaves 0.
  EXPECT_EQ(0, CStringOpr::CString2Time(d, L"10000-01-01", 1));
  EXPECT_EQ(-1.0, d.m_dt);
  // The empty time reads as midnight.
  EXPECT_EQ(1, CStringOpr::CString2Time(d, L"", 0));
  EXPECT_EQ(0.0, d.m_dt);
  // Slashes and two-digit years as OLE reads them.
  EXPECT_EQ(1, CStringOpr::CString2Time(d, L"2016/5/3 8:07", 2));
  EXPECT_EQ(CString(L"2016-05-03 08:07:00"), d.Format(L"%Y-%m-%d %H:%M:%S"));
}

TEST(DateText, TimeAddTime) {
  CString out;
  // The fourth argument is 1 to add and 0 to subtract; the fifth is the kind used for the first
  // text and the result.
  EXPECT_EQ(1, CStringOpr::TimeAddTime(out, L"2016-05-13 23:30:00", L"01:00:00", 1, 2));
  EXPECT_EQ(CString(L"2016-05-14 00:30:00"), out);
  EXPECT_EQ(1, CStringOpr::TimeAddTime(out, L"10:00:00", L"00:30:15", 0, 0));
  EXPECT_EQ(CString(L"09:29:45"), out);
  // 2016 is a leap year, so going back over midnight from 1 March lands on the 29th.
  EXPECT_EQ(1, CStringOpr::TimeAddTime(out, L"2016-03-01 00:10:00", L"00:20:00", 0, 2));
  EXPECT_EQ(CString(L"2016-02-29 23:50:00"), out);
  // Before 30 December 1899 the day count runs the other way in OLE dates.
  EXPECT_EQ(1, CStringOpr::TimeAddTime(out, L"1899-12-29 23:00:00", L"02:00:00", 1, 2));
  EXPECT_EQ(CString(L"1899-12-30 01:00:00"), out);
  EXPECT_EQ(1, CStringOpr::TimeAddTime(out, L"1899-12-30 01:00:00", L"02:00:00", 0, 2));
  EXPECT_EQ(CString(L"1899-12-29 23:00:00"), out);
  // A b that is no time counts -1 hour, -1 minute and -1 second.
  EXPECT_EQ(1, CStringOpr::TimeAddTime(out, L"10:00:00", L"garbage", 1, 0));
  // 10:00:00 less one hour, one minute and one second is 08:58:59.
  EXPECT_EQ(CString(L"08:58:59"), out);
  // An a that is no date reads as 30 December 1899, 00:00; the sum is valid.
  EXPECT_EQ(1, CStringOpr::TimeAddTime(out, L"garbage", L"01:02:03", 1, 2));
  EXPECT_EQ(CString(L"1899-12-30 01:02:03"), out);
}

TEST(DateText, DateAndTimeParts) {
  CString date = L"d", time = L"t";
  CStringOpr::GetDateAddTime(L"2016-05-13 10:00:00", date, time);
  EXPECT_EQ(CString(L"2016-05-13"), date);
  EXPECT_EQ(CString(L"10:00:00"), time);
  // With two spaces the time part comes out empty, not as the text after the second space.
  CStringOpr::GetDateAddTime(L"2016-05-13  10:00:00", date, time);
  EXPECT_EQ(CString(L"2016-05-13"), date);
  EXPECT_EQ(CString(L""), time);
  date = L"d";
  time = L"t";
  // An empty text leaves both results as they were, hence the marker values set just before.
  CStringOpr::GetDateAddTime(L"", date, time);
  EXPECT_EQ(CString(L"d"), date);
  EXPECT_EQ(CString(L"t"), time);
  CStringOpr::GetDateAddTime(L"2016-05-13", date, time);
  EXPECT_EQ(CString(L"2016-05-13"), date);
  // Without a space only the date is written and the time keeps its marker.
  EXPECT_EQ(CString(L"t"), time);
}

TEST(DateText, FormatDateTimeTokens) {
  const COleDateTime d(2016, 5, 13, 9, 5, 7);
  // The percent tokens give numbers without leading zeros, so 09:05:07 becomes 9:5:7.
  EXPECT_EQ(CString(L"2016-5-13 9:5:7"), CStringOpr::FormatDateTime(d, L"%Y-%m-%d %H:%M:%S"));
  EXPECT_EQ(CString(L"16/5/13"), CStringOpr::FormatDateTime(d, L"%y/%m/%d"));
  EXPECT_EQ(CString(L"9:5"), CStringOpr::FormatDateTime(d, L"%H:%M"));
  EXPECT_EQ(CString(L"2016年5月13日"), CStringOpr::FormatDateTime(d, L"%Y年%m月%d日"));
  // The letter tokens pad to two digits, and nn stands for minutes because mm is the month.
  EXPECT_EQ(CString(L"05-13 09:05:07"), CStringOpr::FormatDateTime(d, L"mm-dd hh:nn:ss"));
}

TEST(DateText, CurrentDate) {
  struct Case {
    // The padded form has a fixed width; the plain one just joins the numbers, so 2024, 3, 5 gives
    // 202435.
    WORD year, month, day;
    const wchar_t* padded;
    const wchar_t* plain;
  } cases[] = {{2024, 3, 5, L"20240305", L"202435"},
               {2016, 12, 25, L"20161225", L"20161225"},
               {1999, 10, 9, L"19991009", L"1999109"}};
  for (const Case& c : cases) {
    SYSTEMTIME noon = {};
    noon.wYear = c.year;
    noon.wMonth = c.month;
    noon.wDay = c.day;
    // Noon keeps the date the same under any time-zone shift shorter than twelve hours.
    noon.wHour = 12;
    ZkSetClockOverrideSystemTime(noon, 1000);
    EXPECT_EQ(CString(c.padded), CStringOpr::GetCurData(1));
    EXPECT_EQ(CString(c.plain), CStringOpr::GetCurData(0));
  }
  // The override outlives the loop, so it must go before the real clock is compared below.
  ZkClearClockOverride();
  // Without an override the text reads back to today's date.
  const CString today = CStringOpr::GetCurData(1);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  COleDateTime read;
  // The padded text has fixed places: 20240305 is cut into 2024, 03 and 05.
  ASSERT_TRUE(read.ParseDateTime(today.Left(4) + L"-" + today.Mid(4, 2) + L"-" + today.Mid(6, 2)));
  EXPECT_EQ(now.GetYear(), read.GetYear());
  EXPECT_EQ(now.GetMonth(), read.GetMonth());
  EXPECT_EQ(now.GetDay(), read.GetDay());
}

}  // namespace
