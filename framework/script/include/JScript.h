#pragma once
// A whole script in memory, its archive and its stored forms (plain and
// packed ".qnf" files, the hex text that drawings keep), and the records of
// the scripts it called.
#include "JAction.h"
#include "JVariable.h"

class CallJScript;
class JScript;

// A record holds a whole script: a few bytes of archive become kilobytes.
template <>
struct JArrayReadLimit<CallJScript> {
  static const int value = 65536;
};

class CORVASET_API CallJScriptArray : public JArray<CallJScript> {
 public:
  CallJScriptArray();
  CallJScriptArray(const CallJScriptArray& other);
  virtual ~CallJScriptArray();
  CallJScriptArray& operator=(const CallJScriptArray& other);
};

class CORVASET_API JScript {
 public:
  int m_bPacked;
  int m_nSaveCount;          // advanced by every archive write, wraps at 32000
  JActionArray m_aAction;
  JVariableArray m_aVariable;
  JFontArray m_aFont;
  JLayerArray m_aLayer;
  CTableParam m_cTable;
  CStringArray m_aString;
  int m_nCurAct;             // -1 after reset
  CallJScriptArray m_aFileCall;
  int m_bPreview;            // not stored
  int m_bDragPos;            // not stored
  CallJScriptArray m_aRunCall;
  JPoint3d m_ptInsert;       // not stored
  int m_bAutoPreview;
  CString m_sReserve1;
  CString m_sAuthor;
  CString m_sReserve3;
  CString m_sReserve4;
  CString m_sReserve5;
  ImageSetup m_cPreview;
  CStringArray m_aExtraLine; // not stored
  CString m_sFilePath;       // not stored
  JPoint3d m_ptStart;        // not stored

  JScript();
  JScript(const JScript& other);
  virtual ~JScript();
  JScript& operator=(const JScript& other);
  // Scripts are not compared by content.
  int operator==(const JScript&) const { return 1; }
  int operator!=(const JScript&) const { return 0; }

  void Reset();
  // Writes version 5 (advancing the save counter); reads 0 to 5.
  int ESerialize(CArchive& ar);
  int ESerializeMin(CArchive& ar);

  int IsValidAct(int index) const;
  int IsValidPublic(int index) const;
  JAction GetAction(int index) const;
  JAction GetPublic(int index) const;
  int havePreview() const;
  int delPreview();
  int IsNeedFilePath() const;

  // Stored forms.
  static int JustFileType(CString path);
  // Why the path holds no script file to read ("not found", "a folder, not a
  // script file", "cannot be read: …", "not a script file"); empty when it
  // starts as one of the stored forms.
  static CString WhyNoScriptFile(CString path);
  // A failed read shows the update message unless report is 0 (a call from
  // a running script fails quietly).
  int ReadFile(CString path, int report = 1);
  int SaveFile(CString path, int check);
  int ReadNoEncryptFile(CString path);
  int SaveNoEncryptFile(CString path);
  int ReadEncryptFile(CString path);
  int SaveEncryptFile(CString path);
  int ReadString(CString text, int unused = 0);
  int SaveString(CString& text, int unused = 0);

  // Puts script (".qnf") and picture-menu (".mni") files on the class tool
  // bar: one button per file in the menu folder's "Quennit菜单.mns", grouped
  // by the folder the file lies in; then asks the CAD module to rebuild it.
  static void AddQnfMni2ZarnekClassMenu(const CStringArray& paths);
  static void AddQnfMni2ZarnekClassMenu(CString path);

  // The deepest nesting of scripts inside called-script records, and of
  // variable lists inside variables, that a read accepts.
  static const int kMaxNesting = 16;

 private:
  int ReadPlainBody(CArchive& ar);
  int WritePlainForm(CByteArray& bytes);
  int WritePackedForm(CByteArray& bytes);
};

class CORVASET_API CallJScript {
 public:
  CString m_sPath;
  int m_nCount;        // the called script's save counter
  int m_bFailed;
  CString m_sGivenPath;
  int m_nAction;       // -1 after reset
  JScript m_cScript;

  CallJScript();
  CallJScript(const CallJScript& other);
  virtual ~CallJScript();
  CallJScript& operator=(const CallJScript& other);
  // Records are not compared by content: any two differ.
  int operator!=(const CallJScript&) const { return 1; }

  void Reset();
  // Writes version 2; reads 0 to 2.
  int ESerialize(CArchive& ar);
  int IsNeedFilePath() const;
};

class CORVASET_API JScriptArray : public JArray<JScript> {
 public:
  JScriptArray();
  JScriptArray(const JScriptArray& other);
  virtual ~JScriptArray();
  JScriptArray& operator=(const JScriptArray& other);
};
