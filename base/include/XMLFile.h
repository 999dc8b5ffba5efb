#pragma once
// CXMLFile: a settings store kept as an XML document in memory and written
// to disk only by save. A section and a key form an element path below the
// root ("a/b" reaches deeper); values are the elements' texts. Copies share
// one document, so what is written through a copy lands in the original.
#include <afx.h>
#include <afxcoll.h>

#include <memory>
#include <string>
#include <vector>

#include "BasaluneExport.h"

struct _xmlDoc;
struct _xmlNode;

// A node keeps its document alive.
typedef std::shared_ptr<_xmlNode> IXMLDOMNodePtr;
typedef std::shared_ptr<_xmlNode> IXMLDOMElementPtr;

class BASALUNE_API CXMLFile {
 public:
  CXMLFile();
  // Loads path with the root name "xmlRoot".
  CXMLFile(CString path);
  CXMLFile(const CXMLFile& other);
  CXMLFile& operator=(const CXMLFile& other);
  virtual ~CXMLFile();

  // 0: a document is already held (nothing changes) or none could be made;
  // 1: the file did not parse (the document then has no root); 2: loaded,
  // or started empty when there is no file.
  int load(CString path, CString rootName);
  // An empty path means the remembered one. Written through a temporary
  // file and a rename.
  bool save(CString path);
  // Drops the document, deletes the remembered file, starts afresh.
  void clear();
  void DiscardChanges();
  CString GetSaveFilePath();

  int GetData(LPCWSTR section, LPCWSTR key, CString def, CString& value);
  CString GetData(LPCWSTR section, LPCWSTR key, CString def);
  int GetData(LPCWSTR section, LPCWSTR key, int def, int& value);
  int GetData(LPCWSTR section, LPCWSTR key, int def);
  int GetData(LPCWSTR section, LPCWSTR key, double def, double& value);
  double GetData(LPCWSTR section, LPCWSTR key, double def);
  int SetData(LPCWSTR section, LPCWSTR key, const wchar_t* value);
  int SetData(LPCWSTR section, LPCWSTR key, int value);
  int SetData(LPCWSTR section, LPCWSTR key, double value);  // "%.6f"
  // A list: <key>nCount and <key>Item0 ... below the section.
  void SaveAllDataToXML(CStringArray& list, CString section, CString key);
  void LoadAllDataToXML(CStringArray& list, CString section, CString key);

  std::wstring GetString(CString section, CString key, CString def);
  long SetString(CString section, CString key, CString value);
  long GetLong(CString section, CString key, long def);
  long SetLong(CString section, CString key, long value);
  std::wstring GetAttribute(CString section, CString key, CString name, CString unused = CString());
  long SetAttribute(CString section, CString key, CString name, CString value);
  // 0 when the element exists, -1 when not (value = def).
  long GetNodeValue(CString section, CString key, CString def, std::wstring& value, CString attrName,
                    CString unused, std::wstring& attrValue);
  // 0; -2 no document, no root or a name XML does not allow; -3 text not set.
  long SetNodeValue(CString section, CString key, CString value, CString attrName, CString attrValue);
  long DeleteSetting(CString section, CString key);  // always -1
  long GetKeys(CString path, std::vector<std::wstring>& names);
  long GetKeysValue(CString path, CStringArray& names);

  long GetNode(CString path, IXMLDOMNodePtr& found);
  long GetRootElem(IXMLDOMElementPtr& root);
  IXMLDOMNodePtr FindNode(IXMLDOMNodePtr start, std::wstring* names, int count, bool create);
  // The caller frees the array with delete[].
  std::wstring* ParseKeys(CString path, int& count);
  static CString GetAttributes(IXMLDOMNodePtr& node, CString name);
  static CString GetNodeValue(IXMLDOMNodePtr& node);

 private:
  std::shared_ptr<_xmlDoc> m_pDoc;
  CString m_sFilePath;
  CString m_sRootName;
};
