#pragma once
// The script editor's text: a table of 8-bit lines (the ANSI code page, GBK),
// each with flag bits, the undo history and the views that show the text.
// Positions count bytes: x the byte inside a line, y the line.
#include <afxwin.h>

#include <functional>
#include <vector>

#include "DunmorrowExport.h"

class CCrystalTextView;

// Line flags.
#define LF_BOOKMARK_FIRST 0x00000001L  // numbered bookmark n is bit n (0..9)
#define LF_EXECUTION 0x00010000L
#define LF_BREAKPOINT 0x00020000L
#define LF_COMPILATION_ERROR 0x00040000L
#define LF_BOOKMARKS 0x00080000L
#define LF_INVALID_BREAKPOINT 0x00100000L
#define LF_BOOKMARK(id) (LF_BOOKMARK_FIRST << (id))

// Line-end modes.
enum { CRLF_STYLE_AUTOMATIC = -1, CRLF_STYLE_DOS = 0, CRLF_STYLE_UNIX = 1, CRLF_STYLE_MAC = 2 };

// Hints of UpdateViews.
enum {
  UPDATE_HORZRANGE = 0x0001,
  UPDATE_VERTRANGE = 0x0002,
  UPDATE_SINGLELINE = 0x0100,
  UPDATE_FLAGSONLY = 0x0200,
  UPDATE_RESET = 0x1000
};

// Action codes of undo records.
enum {
  CE_ACTION_UNKNOWN = 0,
  CE_ACTION_PASTE = 1,
  CE_ACTION_DELSEL = 2,
  CE_ACTION_CUT = 3,
  CE_ACTION_TYPING = 4,
  CE_ACTION_BACKSPACE = 5,
  CE_ACTION_INDENT = 6,
  CE_ACTION_DRAGDROP = 7,
  CE_ACTION_REPLACE = 8,
  CE_ACTION_DELETE = 9,
  CE_ACTION_AUTOINDENT = 10
};

// Resource ids of the editor in the control library.
#define IDS_EDIT_UNDO 8615
#define IDS_EDIT_REDO 8616
#define IDS_EDIT_UNDO_NONE 8617
#define IDS_EDIT_REDO_NONE 8618
#define IDS_EDITOP_UNKNOWN 8619
#define IDS_EDITOP_PASTE 8620
#define IDS_EDITOP_DELSELECTION 8621
#define IDS_EDITOP_CUT 8622
#define IDS_EDITOP_DELETE 8623
#define IDS_EDITOP_TYPING 8624
#define IDS_EDITOP_BACKSPACE 8625
#define IDS_EDITOP_INDENT 8626
#define IDS_EDITOP_DRAGDROP 8627
#define IDS_EDITOP_REPLACE 8628
#define IDS_EDITOP_AUTOINDENT 8629
#define IDR_DEFAULT_ACCEL 22901
#define IDR_MARGIN_ICONS 22902

// How a change moves text positions.
class DUNMORROW_API CUpdateContext {
 public:
  virtual ~CUpdateContext() = default;
  virtual void AdjustPoint(CPoint& ptPoint) = 0;
};

class DUNMORROW_API CCrystalTextBuffer : public CCmdTarget {
  DECLARE_DYNCREATE(CCrystalTextBuffer)

 public:
  struct SLineInfo {
    char* m_pcLine;
    int m_nLength;
    int m_nMax;
    DWORD m_dwFlags;
    // Changes with every change of the line's text, unique in the process:
    // what a view laid out for one stamp holds as long as the stamp does.
    DWORD m_dwRevision;
  };

  // One undo record. A one-byte text sits in the record itself (m_pszText
  // null, m_szText[0] the byte); a longer one in an owned copy. The length
  // counts every byte, so a text holding NUL bytes comes back whole.
  struct DUNMORROW_API SUndoRecord {
    DWORD m_dwFlags;  // 0x1 insertion, 0x100 first record of a group
    CPoint m_ptStartPos, m_ptEndPos;
    int m_nAction;
    char* m_pszText;
    char m_szText[2];
    int m_nTextLength;

    void SetText(const char* pszText, int nLength = -1);
    void FreeText();
    const char* GetText() const { return m_pszText ? m_pszText : m_szText; }
    int GetTextLength() const { return m_nTextLength; }
  };

  class DUNMORROW_API CInsertContext : public CUpdateContext {
   public:
    CPoint m_ptStart, m_ptEnd;
    void AdjustPoint(CPoint& ptPoint) override;
  };
  class DUNMORROW_API CDeleteContext : public CUpdateContext {
   public:
    CPoint m_ptStart, m_ptEnd;
    void AdjustPoint(CPoint& ptPoint) override;
  };

  // Follows a run of replacements, each a stretch of one line replaced by
  // the same text, made one after the other from the start of the text on:
  // where a place of the text as it stood before the run lies now.
  class DUNMORROW_API CReplaceRun {
   public:
    explicit CReplaceRun(const char* pszNewText);
    // Only for places at or after the end of the last stretch replaced.
    CPoint Now(const CPoint& ptOld) const;
    // Replaces nLength bytes at ptOld; answers where the stretch begins now.
    CPoint Replace(const CPoint& ptOld, int nLength);
    // Where the new text ends when it goes in at ptAt.
    CPoint EndOfNewText(const CPoint& ptAt) const;
    int GetBreaks() const { return m_nBreaks; }

   private:
    int m_nLength = 0, m_nBreaks = 0, m_nLastPiece = 0, m_nAddedLines = 0;
    bool m_bAny = false;
    CPoint m_ptOldEnd, m_ptNowEnd;
  };

  CCrystalTextBuffer();
  ~CCrystalTextBuffer() override;

  // Lines.
  void InsertLine(const char* pszLine, int nLength = -1, int nPosition = -1);
  void AppendLine(int nLineIndex, const char* pszChars, int nLength = -1);
  void FreeAll();
  BOOL InitNew(int nCrlfStyle = CRLF_STYLE_DOS);
  int GetLineCount() const;
  void SetLineCount(int nCount);
  int GetLineLength(int nLine) const;
  char* GetLineChars(int nLine) const;
  DWORD GetLineFlags(int nLine) const;
  // The line's stamp (SLineInfo::m_dwRevision); 0 outside the text.
  DWORD GetLineRevision(int nLine) const;
  void GetText(int nStartLine, int nStartChar, int nEndLine, int nEndChar, CString& text,
               const char* pszCRLF = NULL) const;
  // The same range as the bytes the buffer holds (NUL bytes included).
  CStringA GetTextBytes(int nStartLine, int nStartChar, int nEndLine, int nEndChar, const char* pszCRLF = NULL) const;
  BOOL GetReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(BOOL bReadOnly = TRUE) { m_bReadOnly = bReadOnly; }
  int GetCRLFMode() const { return m_nCRLFMode; }
  void SetCRLFMode(int nCRLFMode) { m_nCRLFMode = nCRLFMode; }
  BOOL IsModified() const { return m_bModified; }
  virtual void SetModified(BOOL bModified = TRUE);

  // Line flags.
  void SetLineFlag(int nLine, DWORD dwFlag, BOOL bSet, BOOL bRemoveFromPreviousLine = TRUE);
  int GetLineWithFlag(DWORD dwFlag) const;
  int FindNextBookmarkLine(int nCurrentLine = 0) const;
  int FindPrevBookmarkLine(int nCurrentLine = 0) const;

  // Files and string arrays.
  BOOL LoadFromFile(LPCWSTR pszFileName, int nCrlfStyle = CRLF_STYLE_AUTOMATIC);
  BOOL SaveToFile(LPCWSTR pszFileName, int nCrlfStyle = CRLF_STYLE_AUTOMATIC, BOOL bClearModifiedFlag = TRUE);
  BOOL Load(CStringArray& lines);
  BOOL Save(CStringArray& lines, BOOL bClearModifiedFlag = TRUE);

  // Views.
  void AddView(CCrystalTextView* pView);
  void RemoveView(CCrystalTextView* pView);
  void UpdateViews(CCrystalTextView* pSource, CUpdateContext* pContext, DWORD dwUpdateFlags, int nLineIndex = -1);

  // Editing without undo. A text length of -1 means up to the first NUL byte.
  BOOL InternalInsertText(CCrystalTextView* pSource, int nLine, int nPos, const char* pszText, int& nEndLine,
                          int& nEndChar, int nTextLength = -1);
  BOOL InternalDeleteText(CCrystalTextView* pSource, int nStartLine, int nStartPos, int nEndLine, int nEndPos);

  // Editing with undo.
  BOOL InsertText(CCrystalTextView* pSource, int nLine, int nPos, const char* pszText, int& nEndLine, int& nEndChar,
                  int nAction = CE_ACTION_UNKNOWN);
  BOOL DeleteText(CCrystalTextView* pSource, int nStartLine, int nStartPos, int nEndLine, int nEndPos,
                  int nAction = CE_ACTION_UNKNOWN);
  BOOL CanUndo() const;
  BOOL CanRedo() const;
  BOOL Undo(CPoint& ptCursorPos);
  BOOL Redo(CPoint& ptCursorPos);
  // Replaces the nLength bytes at each start (places of the text as it
  // stands, in text order, apart, each inside its line) by one text, in one
  // pass over the lines. The history, the modified flag and the views end
  // as after DeleteText (nDeleteAction) and InsertText (nInsertAction) of
  // each stretch, one after the other.
  BOOL ReplaceEach(CCrystalTextView* pSource, const std::vector<CPoint>& starts, int nLength, const char* pszNewText,
                   int nDeleteAction, int nInsertAction);
  void AddUndoRecord(BOOL bInsert, const CPoint& ptStartPos, const CPoint& ptEndPos, const char* pszText,
                     int nActionType = CE_ACTION_UNKNOWN, int nTextLength = -1);
  void BeginUndoGroup(BOOL bMergeWithPrevious = FALSE);
  void FlushUndoGroup(CCrystalTextView* pSource);
  BOOL IsUndoGroup() const { return m_bUndoGroup; }
  POSITION GetUndoDescription(char*& desc, POSITION pos = NULL);
  POSITION GetRedoDescription(char*& desc, POSITION pos = NULL);
  virtual BOOL GetActionDescription(int nAction, char*& desc);

  // The history as it stands (for the views and their tests).
  int GetUndoRecordCount() const { return (int)m_aUndoBuf.GetSize(); }
  const SUndoRecord& GetUndoRecord(int nIndex) const { return m_aUndoBuf[nIndex]; }
  int GetUndoPosition() const { return m_nUndoPosition; }
  int GetSyncPosition() const { return m_nSyncPosition; }

 protected:
  BOOL m_bInit;
  BOOL m_bReadOnly;
  BOOL m_bModified;
  int m_nCRLFMode;
  int m_nUndoBufSize;
  CArray<SLineInfo, SLineInfo&> m_aLines;
  CArray<SUndoRecord, SUndoRecord&> m_aUndoBuf;
  int m_nUndoPosition;
  int m_nSyncPosition;
  BOOL m_bUndoGroup;
  BOOL m_bUndoBeginGroup;
  CList<CCrystalTextView*, CCrystalTextView*> m_lpViews;

  int FindLineWithFlag(DWORD dwFlag) const;

 private:
  // Adds nCount records as InsertText and DeleteText would, one after the
  // other, with the limit applied as each goes in; fill(i, record) gives
  // record i its flags, places, action and text, and is asked only for the
  // records that stay (from the one PlanUndoRecords answers on).
  void AddUndoRecords(CCrystalTextView* pSource, int nCount, const std::function<void(int, SUndoRecord&)>& fill);
  // The first of nCount records to come that the limit keeps; the number of
  // records now held that it drops, and the saved position it leaves.
  int PlanUndoRecords(int nCount, INT_PTR* pDropped = NULL, int* pSyncPosition = NULL) const;
  void DropRedoRecords();
  void ResetAfterLoad();
  void FreeLines();
  void CheckPosition(int nLine, int nChar) const;
  void CheckRange(int nStartLine, int nStartChar, int nEndLine, int nEndChar) const;
  DECLARE_MESSAGE_MAP()
};

// Registers the editor's resources (strings, accelerators, margin bitmap)
// under the control library's module handle; called by the library entry.
DUNMORROW_API void RegisterCrystalEditResources(HINSTANCE hModule);
