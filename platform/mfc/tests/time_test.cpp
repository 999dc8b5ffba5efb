// COleDateTime, CTime and their formats.
#include <afx.h>
#include <zkwin.h>
#include <gtest/gtest.h>

#include <cmath>

// Checks the date and time classes by setting a value through one route and reading it back
// through another: fields against the DATE number, text against a format, sums against known clock
// times, an archive against its byte count. The tests share no objects, but one replaces the clock
// that both classes read and gives it back at its end. Many expected values sit around day zero,
// 1899-12-30, where the sign of a DATE belongs to the day and not to its fraction.
TEST(OleDateTime, FieldsRoundTripAcrossTheEpoch) {
  struct Case { int y, mo, d, h, mi, s; double value; };
  // 1900-01-01 is day 2 and 1900-02-28 day 60, so 61.0 for the first of March shows that 1900 has
  // no leap day. Years 100 and 9999 are the ends of the range.
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 29, 6, 0, 0, -1.25},   // the fraction counts forward
      {1899, 12, 29, 18, 0, 0, -1.75},
      {1899, 12, 31, 12, 0, 0, 1.5},
      {1900, 3, 1, 0, 0, 0, 61.0},
      {1800, 1, 1, 0, 0, 0, -36522.0},
      {100, 1, 1, 0, 0, 0, -657434.0},
      {2016, 5, 13, 0, 0, 0, 42503.0},
      {2000, 2, 29, 12, 0, 0, 36585.5},
      {9999, 12, 31, 0, 0, 0, 2958465.0},
  };
  for (const Case& c : cases) {
    COleDateTime t;
    EXPECT_EQ(t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 0);
    EXPECT_NEAR(t.m_dt, c.value, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
    // Built from the literal and not from t, so the way back is checked apart from SetDateTime.
    COleDateTime back(c.value);
    EXPECT_EQ(back.GetYear(), c.y);
    EXPECT_EQ(back.GetMonth(), c.mo);
    EXPECT_EQ(back.GetDay(), c.d);
    EXPECT_EQ(back.GetHour(), c.h);
    EXPECT_EQ(back.GetMinute(), c.mi);
    EXPECT_EQ(back.GetSecond(), c.s);
  }
  COleDateTime t(2016, 5, 13, 9, 5, 7);
  EXPECT_EQ(t.GetDayOfWeek(), 6);  // Friday
  // 31 + 29 + 31 + 30 + 13: 2016 is a leap year.
  EXPECT_EQ(t.GetDayOfYear(), 134);
  EXPECT_EQ(COleDateTime(0.0).GetDayOfWeek(), 7);
  SYSTEMTIME st;
  ASSERT_TRUE(t.GetAsSystemTime(st));
  EXPECT_EQ(st.wSecond, 7);
  EXPECT_TRUE(COleDateTime(st) == t);
}

TEST(OleDateTime, InvalidDatesAreRefused) {
  struct Case { int y, mo, d, h, mi, s; };
  // Each case has a single field out of range, so no other field can account for the refusal.
  const Case cases[] = {{2015, 2, 29, 0, 0, 0}, {2016, 13, 1, 0, 0, 0}, {2016, 4, 31, 0, 0, 0},
                        {2016, 1, 1, 24, 0, 0}, {2016, 1, 1, 0, 60, 0}, {99, 1, 1, 0, 0, 0},
                        {10000, 1, 1, 0, 0, 0}, {2016, 0, 1, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starts from a valid date, so the invalid status must come from the refused call.
    COleDateTime t(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
    EXPECT_TRUE(t.Format(L"%Y") == L"Invalid DateTime");
  }
  COleDateTime n;
  n.SetStatus(COleDateTime::null);
  EXPECT_TRUE(n.Format(L"%Y").IsEmpty());
  EXPECT_TRUE(n.Format().IsEmpty());
  // Far past 2958465, the DATE of 9999-12-31, so the number alone makes the date unreadable.
  EXPECT_EQ(COleDateTime(1e9).GetYear(), AFX_OLE_DATETIME_ERROR);
}

TEST(OleDateTime, ParseCommonForms) {
  struct Case { const wchar_t* text; bool ok; const wchar_t* formatted; double value; };
  const Case cases[] = {
      {L"2016-05-13 23:30:00", true, L"2016-05-13 23:30:00", 0},
      {L"2016/5/13", true, L"2016-05-13 00:00:00", 0},
      {L" 10:00:00 ", true, L"1899-12-30 10:00:00", 0},
      {L"9:05", true, L"1899-12-30 09:05:00", 0},
      {L"2016年5月13日 8时5分", true, L"2016-05-13 08:05:00", 0},
      {L"5/13/2016 1:02:03 PM", true, L"2016-05-13 13:02:03", 0},
      {L"2016-05-13T07:08:09", true, L"2016-05-13 07:08:09", 0},
      {L"not a date", false, nullptr, 0.0},
      {L"", false, nullptr, 0.0},
      {L"2016-02-30", false, nullptr, 0.0},
      {L"25:00:00", false, nullptr, 0.0},
      {L"12000-01-01", false, nullptr, -1.0},
  };
  for (const Case& c : cases) {
    COleDateTime t;
    EXPECT_EQ(t.ParseDateTime(c.text), c.ok) << (const char*)CStringA(c.text);
    if (c.ok) {
      EXPECT_EQ(t.GetStatus(), COleDateTime::valid);
      EXPECT_TRUE(t.Format(L"%Y-%m-%d %H:%M:%S") == c.formatted) << (const char*)CStringA(t.Format(L"%Y-%m-%d %H:%M:%S"));
    } else {
      EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
      // The value column counts only for refused texts: 0 for most of them, -1 for the year past
      // 9999.
      EXPECT_EQ(t.m_dt, c.value);
    }
  }
  COleDateTime t;
  EXPECT_TRUE(t.ParseDateTime(L"2016-05-13 23:30:00", VAR_DATEVALUEONLY));
  EXPECT_EQ(t.GetHour(), 0);
  // With the date dropped the time stands on day zero, hence the year 1899.
  EXPECT_TRUE(t.ParseDateTime(L"2016-05-13 23:30:00", VAR_TIMEVALUEONLY));
  EXPECT_EQ(t.GetYear(), 1899);
  EXPECT_EQ(t.GetHour(), 23);
}

TEST(OleDateTime, ArithmeticAcrossDayZero) {
  COleDateTime a;
  a.ParseDateTime(L"2016-05-13 23:30:00");
  COleDateTime b = a + COleDateTimeSpan(0, 1, 0, 0);
  EXPECT_TRUE(b.Format(L"%Y-%m-%d %H:%M:%S") == L"2016-05-14 00:30:00");
  COleDateTime c(1899, 12, 30, 10, 0, 0);
  c -= COleDateTimeSpan(0, 0, 30, 15);
  EXPECT_TRUE(c.Format(L"%H:%M:%S") == L"09:29:45");

  COleDateTime d(1899, 12, 30, 3, 0, 0);
  // 03:00 is 0.125; six hours less is -0.125 on a straight time line, which as a DATE is day -1
  // with fraction 0.875.
  COleDateTime e = d - COleDateTimeSpan(0, 6, 0, 0);
  EXPECT_NEAR(e.m_dt, -1.875, 1e-9);  // 1899-12-29 21:00
  EXPECT_EQ(e.GetDay(), 29);
  EXPECT_EQ(e.GetHour(), 21);
  // Subtracting the raw numbers would give 0.125 + 1.875 = 2 days; both must go to the straight
  // time line first to give 6 hours.
  COleDateTimeSpan diff = d - e;
  EXPECT_NEAR(diff.GetTotalHours(), 6.0, 1e-9);

  // Before day zero, a larger DATE magnitude fraction is a later time.
  EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.5));
  EXPECT_TRUE(COleDateTime(-1.75) > COleDateTime(-1.5));
  EXPECT_TRUE(COleDateTime(-2.0) < COleDateTime(-1.25));

  // As ATL, adding to an invalid date gives a valid one.
  COleDateTime bad;
  bad.ParseDateTime(L"junk");
  EXPECT_EQ((bad + COleDateTimeSpan(0, 1, 0, 0)).GetStatus(), COleDateTime::valid);
}

TEST(OleDateTime, SpanParts) {
  COleDateTimeSpan s(1, 2, 3, 4);
  EXPECT_EQ(s.GetDays(), 1);
  EXPECT_EQ(s.GetHours(), 2);
  EXPECT_EQ(s.GetMinutes(), 3);
  EXPECT_EQ(s.GetSeconds(), 4);
  // 86400 + 7200 + 180 + 4.
  EXPECT_NEAR(s.GetTotalSeconds(), 93784.0, 1e-6);
  EXPECT_TRUE(s.Format(L"%D %H:%M:%S") == L"1 02:03:04");
  COleDateTimeSpan neg = -s;
  // The sign goes to the single parts, not just to the days.
  EXPECT_EQ(neg.GetHours(), -2);
}

TEST(OleDateTime, DefaultAndStrftimeFormats) {
  COleDateTime t(2016, 5, 13, 9, 5, 7);
  EXPECT_TRUE(t.Format() == L"2016/5/13 9:05:07");
  // The default format leaves out a midnight time, and on day zero the date.
  EXPECT_TRUE(COleDateTime(2016, 5, 13, 0, 0, 0).Format() == L"2016/5/13");
  EXPECT_TRUE(COleDateTime(1899, 12, 30, 9, 5, 7).Format() == L"9:05:07");
  EXPECT_TRUE(t.Format(VAR_DATEVALUEONLY) == L"2016/5/13");
  // The # flag drops the leading zero: 5/13 where %m would give 05.
  EXPECT_TRUE(t.Format(L"%A %a %B %b %j %#m/%#d %I%p %y %%") == L"Friday Fri May May 134 5/13 09AM 16 %");
  EXPECT_TRUE(COleDateTime(-1.25).Format(L"%Y-%m-%d %H:%M") == L"1899-12-29 06:00");
}

TEST(OleDateTime, CurrentTimeFollowsTheInjectedClock) {
  SYSTEMTIME utc = {};
  utc.wYear = 2020;
  utc.wMonth = 2;
  utc.wDay = 29;
  utc.wHour = 12;
  ZkSetClockOverrideSystemTime(utc, 1000);
  CTime now = CTime::GetCurrentTime();
  // Compared in UTC, so the result does not hang on the machine's time zone.
  EXPECT_TRUE(now.FormatGmt(L"%Y-%m-%d %H:%M:%S") == L"2020-02-29 12:00:00");
  COleDateTime local = COleDateTime::GetCurrentTime();
  EXPECT_EQ(local.GetYear(), 2020);
  // Noon UTC keeps the local month at February for zones less than twelve hours ahead.
  EXPECT_EQ(local.GetMonth(), 2);
  // The checks above are EXPECTs, which do not leave the test, so a failure still reaches this
  // line and later tests get the real clock.
  ZkClearClockOverride();
}

TEST(CTime, FieldsFormatsAndSpans) {
  CTime t(2016, 5, 13, 9, 5, 7);
  EXPECT_EQ(t.GetYear(), 2016);
  EXPECT_EQ(t.GetMonth(), 5);
  EXPECT_EQ(t.GetDay(), 13);
  EXPECT_EQ(t.GetHour(), 9);
  EXPECT_EQ(t.GetDayOfWeek(), 6);
  EXPECT_TRUE(t.Format(L"%Y-%m-%d %H:%M:%S") == L"2016-05-13 09:05:07");
  EXPECT_TRUE(t.Format(L"%#d/%#m/%Y %a") == L"13/5/2016 Fri");
  EXPECT_TRUE(t.Format(L"%c") == L"05/13/16 09:05:07");
  EXPECT_TRUE(CTime(0).FormatGmt(L"%Y-%m-%d %H:%M:%S %j") == L"1970-01-01 00:00:00 001");

  CTime later = t + CTimeSpan(1, 2, 3, 4);
  // 09:05:07 and 02:03:04 make 11:08:11, one day on.
  EXPECT_TRUE(later.Format(L"%d %H:%M:%S") == L"14 11:08:11");
  CTimeSpan d = later - t;
  EXPECT_EQ(d.GetTotalSeconds(), 93784);
  EXPECT_TRUE(d.Format(L"%D:%H:%M:%S") == L"1:02:03:04");
  EXPECT_TRUE(later > t);

  SYSTEMTIME st;
  ASSERT_TRUE(t.GetAsSystemTime(st));
  EXPECT_TRUE(CTime(st) == t);
  FILETIME ft = ZkTimeToFileTime(t.GetTime());
  EXPECT_EQ(CTime(ft).GetTime(), t.GetTime());
  // One second before 1970 must stay negative on the way through the unsigned FILETIME.
  EXPECT_EQ(ZkFileTimeToTime(ZkTimeToFileTime(-1)), -1);
}

TEST(CTime, ArchivesAsEightBytes) {
  CMemFile mf;
  {
    // The block ends the storing archive, which flushes its buffer into the file before the length
    // is read.
    CArchive ar(&mf, CArchive::store);
    // The time needs more than 32 bits, so a cut to four bytes would lose its top 01.
    ar << CTime(0x0102030405LL) << COleDateTime(1.5);
  }
  // Eight bytes for the CTime, then a four-byte status and an eight-byte double for the
  // COleDateTime.
  EXPECT_EQ(mf.GetLength(), 8u + 4u + 8u);
  mf.SeekToBegin();
  CArchive ar(&mf, CArchive::load);
  CTime t;
  COleDateTime o;
  ar >> t >> o;
  EXPECT_EQ(t.GetTime(), 0x0102030405LL);
  EXPECT_EQ(o.m_dt, 1.5);
  EXPECT_EQ(o.GetStatus(), COleDateTime::valid);
}

// Both span classes write a span of seconds alike, a negative one and
// codes they do not know included.
TEST(CTime, SpanFormatsAgreeForBothSpanClasses) {
  struct Case {
    long long seconds;
    const wchar_t* format;
    const wchar_t* text;
  };
  const Case cases[] = {
      {93784, L"%D %H:%M:%S", L"1 02:03:04"},
      {0, L"%D|%H|%M|%S", L"0|00|00|00"},
      {3 * 86400 + 59, L"%Dd %Ss", L"3d 59s"},
      {-93784, L"%D %H:%M:%S", L"-1 -2:-3:-4"},
      {61, L"%% %q %M", L"% %q 01"},
      {5, L"50%", L"50%"},
      {40 * 86400, L"%D", L"40"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CTimeSpan(c.seconds).Format(c.format).GetString(), c.text) << c.seconds;
    EXPECT_STREQ(COleDateTimeSpan(c.seconds / 86400.0).Format(c.format).GetString(), c.text) << c.seconds;
  }
  COleDateTimeSpan invalid(1.0);
  invalid.SetStatus(COleDateTimeSpan::invalid);
  EXPECT_TRUE(invalid.Format(L"%D").IsEmpty());
}
