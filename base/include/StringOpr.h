#pragma once
// CStringOpr: the base library's static helpers for texts, number texts,
// number bases, dates, paths, files, folders, the clipboard and archive
// pieces. Results are 1/0; a position or index is -1 when nothing was found.
#include <afx.h>
#include <afxcoll.h>
#include "BasaluneExport.h"

class CIntArray;
class COleDateTime;
struct BITMAP;

class BASALUNE_API CStringOpr {
 public:
  CStringOpr();
  CStringOpr(const CStringOpr&);
  CStringOpr& operator=(const CStringOpr&);
  virtual ~CStringOpr();

  // --- texts ----------------------------------------------------------------
  // Strips blanks, tabs, CR and LF from both ends; removeInner also drops
  // every blank and tab inside.
  static CString TrimSpace(CString text, int removeInner = 0);
  // The part before the first separator; the part after it goes to rest.
  static CString SpliteString(CString text, CString separator, CString* rest = NULL);
  // Cuts at every separator (empty pieces kept, a trailing separator gives a
  // last empty piece). An empty text answers 0 and leaves ars as it was.
  static int SpliteStrToAry(CString text, CString separator, CStringArray& ars);
  // Appends the text in pieces of width characters (ars is not emptied).
  static int SpliteStrToAry(CString text, int width, CStringArray& ars);
  // Joins with the separator. keepEmpty 0 skips empty elements and strips
  // every separator character from the end of the result.
  static CString MergeAryToStr(const CStringArray& ars, CString separator, int keepEmpty);
  static int FindArs(const CStringArray& ars, CString text, int matchCase);
  static int IsSame(const CStringArray& a, const CStringArray& b);
  // Runs of one character class of the text's ANSI form: 0 digits and '.',
  // 1 letters, 2 punctuation, 3 anything else (taken two bytes at a time).
  static int SpliteByType(CString text, CStringArray& parts, CIntArray& classes);
  static int GetWordCount(CString text);
  static int GetStringLength(CString text);
  static CString GetStringByLength(CString text, int width);
  static int Find_Sub_Str(const wchar_t* pattern, const wchar_t* text);
  // '*' any run, '?' one character, '^' the next pattern character is
  // optional; a non-empty allowed set limits what '*' and '?' take.
  int WildMatch(CString pattern, CString text, CString allowed);
  static int IsRtf(CString text);
  static CString GetGUID();
  static CString Char2Hex(char byte);
  static void Char2Hex(unsigned char byte, char* out3);

  // --- number texts ---------------------------------------------------------
  // "%f", or decimals places when decimals >= 0; mode 1 strips trailing
  // zeros and point, mode 2 strips only when decimals is -1.
  static CString TrimZero(double value, int decimals = -1, int mode = 1);
  static CString TrimZero(CString text);
  static CString FormatString(double value, int width, int decimals, int zeroPad);
  static int IsInteger(const wchar_t* text, int allowPoint, int* negative = NULL, int* pointPos = NULL);
  static int IsAlpha(const wchar_t* text);
  static int IsIntegerOrAlpha(const wchar_t* text);
  static int IsConstant(const wchar_t* text, int* isInteger = NULL);
  static int IsOperator(wchar_t ch);
  static int IsForeBracket(wchar_t ch);
  static int IsBackBracket(wchar_t ch);
  static int IsDerivative(wchar_t ch);
  static const wchar_t* SkipVoidCharacters(const wchar_t* text);
  static wchar_t* SkipVoidCharacters(wchar_t* text);
  static CString PreBackString(CString text, double step);

  // --- number bases -----------------------------------------------------------
  static CString BinToDec(CString bin);
  static CString DecToBin(CString dec);
  static CString BinToHex(CString bin);
  static CString DecToHex(CString dec);
  static CString HexToDec(CString hex);
  static CString HexToBin(CString hex);
  static CString DecToA2Z(CString dec);
  static CString A2ZToDec(CString letters);
  static double asinh(double x);
  static double acosh(double x);
  static double atanh(double x);

  // --- dates ------------------------------------------------------------------
  // kind 0 "%H:%M:%S", 1 "%Y-%m-%d", other "%Y-%m-%d %H:%M:%S".
  static int Time2CString(CString& out, COleDateTime& date, int kind);
  // 1 when the text was read as a valid date, 0 otherwise (the date is then
  // invalid: value 0 for a text that is no date, -1 for one out of range).
  static int CString2Time(COleDateTime& date, CString text, int kind);
  static int GetDateAddTime(CString text, CString& date, CString& time);
  static int TimeAddTime(CString& out, CString a, CString b, int add, int kind);
  static CString GetCurData(int pad);
  static CString FormatDateTime(const COleDateTime& date, CString format);

  // --- text files -------------------------------------------------------------
  // Lines of 8-bit text in the ANSI code page, CR LF at each end. Saving
  // writes a new file beside the old one and renames it over, so a failed
  // save leaves the old file as it was.
  static int LoadTextFile(CStringArray& lines, CString path);
  static int SaveTextFile(const CStringArray& lines, CString path);

  // --- existence and path parts ---------------------------------------------
  static int FindFile(const CString& path);
  // 1 when the caller may write the file (asks before overwriting when ask).
  static int JustFileIsExsit(const CString& path, int ask);
  // The same question without deleting: 1 when the path is free or the user
  // agrees to replace the file, which stays until the new content replaces it.
  static int AskReplaceFile(const CString& path);
  static void SplitPath(const wchar_t* path, CString* drive, CString* dir, CString* name, CString* ext);
  static CString combinePathString(const wchar_t* first, const wchar_t* second);
  static int getPath(const wchar_t* path, CString& out);
  static int getNameWithoutPath(const wchar_t* path, CString& out);
  static int getNameExtWithoutPath(const wchar_t* path, CString& out);
  static int getExt(const wchar_t* path, CString& out);
  static CString getExt(const wchar_t* path);
  static int IsFile(CString path, CString ext);
  static int IsDirPath(CString path);

  // --- listings ----------------------------------------------------------------
  static int getSubFolderInFolder(const wchar_t* folder, CStringArray& folders);
  // Appends the files that match a filter ("*.dwg" as a pattern, ".dxf" as
  // an extension); no filters lists all. A folder's own files come first.
  static int getFilesInFolder(const wchar_t* folder, CStringArray& files, const CStringArray& filters, int recursive);
  static int getFilesInFolder(const wchar_t* folder, CStringArray& files, int recursive, CString filter);

  // --- deleting, copying, absolute and relative paths --------------------------
  static void DeleteDirectory(CString folder);
  static void DeleteEmptyDirectory(CString folder);
  static void DeleteFilesAndDirs(const CStringArray& paths, CString base);
  static void CopyFilesAndDirs(const CStringArray& paths, CString sourceBase, CString targetBase);
  static CString GetAbsolutePath(CString path, CString reference);
  static CString GetRelativePath(CString path, CString base);

  // --- shell, temporary names, clipboard ----------------------------------------
  static int OpenDirSelectFile(CString path, int open);
  static void ShellExecuteExW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                              int show, int wait);
  // A path in the user's private temporary folder. With unique the file is
  // created (exclusively) under the first free name: name, 1name, 2name ...
  static CString GetTempFilePath(CString name, int unique);
  static void CutOrCopyFiles(const char* list, UINT length, int copy);
  static void CutOrCopyFiles(const CStringArray& paths, int copy);
  static int CheckClipboard(HWND owner, CStringArray& files, int& copy);

  // --- archive pieces -----------------------------------------------------------
  // Counts and sizes are checked against what the archive holds: a count
  // beyond the data ends in the archive's end-of-file exception, never in a
  // huge allocation; the target changes only when the whole piece was read.
  static int ESerialize(CArchive& ar, CByteArray& bytes);
  static int ESerialize(CArchive& ar, CStringArray& strings);
  static int ESerialize(CArchive& ar, BITMAP& bitmap);

  // --- byte files and the scrambler ---------------------------------------------
  // Self-inverse: the same call with the same key restores the bytes.
  static void EncryptByteData(BYTE* data, DWORD length, const BYTE* key, int keyLength);
  // Scrambles data in place with the fixed key and writes it; a file that
  // cannot be written raises CFileException (the old file stays).
  static int SaveByteArrayToFile(BYTE* data, DWORD length, const wchar_t* path);
  static int SaveByteArrayToFile(BYTE* data, DWORD length, CMemFile& file);
  static int SaveByteArrayToFile(const CByteArray& bytes, const wchar_t* path);
  static int SaveByteArrayToFile(const CByteArray& bytes, CMemFile& file);
  // 0 when no file matches the path (bytes unchanged).
  static int ReadFileToByteArray(const wchar_t* path, CByteArray& bytes);
  static int ReadFileToByteArray(CMemFile& file, CByteArray& bytes);
};

// --- character conversions (plain functions) ----------------------------------
// 8-bit text of the ANSI code page to wide text, and back; characters the
// code page lacks become its default character.
BASALUNE_API CString CharToWChar(const CStringA& text);
BASALUNE_API CStringA WCharToChar(const CString& text);

// --- CAD colour indexes (plain functions) ---------------------------------------
// mode 0: indexes 0, 7 and above 255 give white; mode 1: black; mode 2 always
// white; mode 3 always black.
BASALUNE_API COLORREF GetRGBByIndex(int index, int mode);
// The first index from 1 to 254 with that colour; 7 when none (or mode 2, 3).
BASALUNE_API int GetIndexByRGB(COLORREF color, int mode);
BASALUNE_API void SetRGBByIndex(int index, COLORREF color);
