// The XML settings store over libxml2. The only file of the library that
// sees libxml2.
#include "XMLFile.h"

#include <windows.h>
#include <zkwin.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cwchar>

#include "SafeSave.h"

namespace {

std::string U8(const CString& s) { return ZkToUtf8(std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()))); }
std::string U8(const std::wstring& s) { return ZkToUtf8(s); }
// The pointer lives as long as the string. A temporary such as X(U8(name)) lasts to the end of the
// full expression, so the result must not be kept.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::wstring FromX(const xmlChar* s) { return s ? ZkFromUtf8(reinterpret_cast<const char*>(s)) : std::wstring(); }

// Nodes taken out of a document stay allocated until the document goes, so a
// node handle held by a caller never dangles.
struct DocExtra {
  std::vector<xmlNodePtr> removed;
};

void FreeDoc(xmlDocPtr doc) {
  if (!doc) return;
  DocExtra* extra = static_cast<DocExtra*>(doc->_private);
  if (extra) {
    // Retired nodes are unlinked, so xmlFreeDoc would not reach them. They go first because
    // xmlFreeNode still looks at their document, whose dictionary may own their names.
    for (xmlNodePtr n : extra->removed) xmlFreeNode(n);
    delete extra;
  }
  xmlFreeDoc(doc);
}

std::shared_ptr<_xmlDoc> Hold(xmlDocPtr doc) {
  if (!doc) return nullptr;
  // This gives the document the list that Retire fills and FreeDoc empties; libxml2 does not touch
  // _private by itself.
  doc->_private = new DocExtra;
  return std::shared_ptr<_xmlDoc>(doc, FreeDoc);
}

void Retire(xmlNodePtr node) {
  xmlUnlinkNode(node);
  // Unlinking leaves node->doc set, so the list can still be reached here.
  DocExtra* extra = node->doc ? static_cast<DocExtra*>(node->doc->_private) : nullptr;
  if (extra)
    extra->removed.push_back(node);
  else
    xmlFreeNode(node);
}

bool IsBlank(const xmlChar* s) {
  if (!s) return true;
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

// Line breaks and indentation between elements are layout, not values.
void DropLayoutText(xmlNodePtr parent) {
  // Blank text is dropped only beside an element. In "<a> </a>" it is the value and stays.
  bool hasElement = false;
  for (xmlNodePtr c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) hasElement = true;
  xmlNodePtr c = parent->children;
  while (c) {
    // The neighbour is read first, since c may be freed below.
    xmlNodePtr next = c->next;
    if (c->type == XML_ELEMENT_NODE)
      DropLayoutText(c);
    else if (hasElement && c->type == XML_TEXT_NODE && IsBlank(c->content)) {
      // Freeing at once is fine here: Parse runs before Hold, so no caller has a handle to these
      // nodes yet.
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}

const int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

xmlDocPtr Parse(const std::string& bytes) {
  // xmlReadMemory takes the size as an int, so a larger text is refused rather than cut.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), NULL, NULL, kParseOptions);
  if (doc) {
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root) DropLayoutText(root);
  }
  return doc;
}

bool ValidName(const std::string& name) { return !name.empty() && xmlValidateName(X(name), 0) == 0; }

// The first element in document order matching "//s0/s1/.../sn": named sn,
// its parent sn-1 and so on up to an element s0 at any depth.
xmlNodePtr SelectFirst(xmlDocPtr doc, const std::vector<std::string>& segs) {
  if (!doc || segs.empty()) return nullptr;
  // An empty name matches nothing, so queries such as "a//b" or "a/" find no node.
  for (const std::string& s : segs)
    if (s.empty()) return nullptr;
  xmlNodePtr n = xmlDocGetRootElement(doc);
  while (n) {
    if (n->type == XML_ELEMENT_NODE && segs.back() == reinterpret_cast<const char*>(n->name)) {
      // The last name has matched, and the others are now checked upwards. For "a/b" in
      // <r><a><b/></a></r> the walk stops at b, whose parent is a, and r need not be named.
      xmlNodePtr up = n->parent;
      size_t i = segs.size() - 1;
      bool ok = true;
      while (i > 0) {
        --i;
        if (!up || up->type != XML_ELEMENT_NODE || segs[i] != reinterpret_cast<const char*>(up->name)) {
          ok = false;
          break;
        }
        up = up->parent;
      }
      if (ok) return n;
    }
    // Next in document order.
    if (n->children && n->type == XML_ELEMENT_NODE) {
      n = n->children;
      continue;
    }
    // With no child to enter, climb to the nearest ancestor that has a next sibling. Above the
    // root comes the document node, which is no element, and that ends the search.
    while (n && !n->next) {
      n = n->parent;
      if (n && n->type != XML_ELEMENT_NODE) n = nullptr;
    }
    if (n) n = n->next;
  }
  return nullptr;
}

// Empty text gives one empty segment and a trailing "/" an empty last one; SelectFirst refuses
// both.
std::vector<std::string> QuerySegments(const std::wstring& query) {
  std::vector<std::string> segs;
  size_t start = 0;
  for (;;) {
    size_t slash = query.find(L'/', start);
    segs.push_back(U8(query.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start)));
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  return segs;
}

CString JoinPath(const CString& section, const CString& key) {
  CString path = section;
  // An empty section gives "/key", whose first name is empty, so a write without a section is
  // refused in FindNode.
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  return path + key;
}

// The query a read makes after its "//": an empty section adds no "/", so
// the key alone is found at any depth.
CString ReadQuery(const CString& section, const CString& key) {
  return section.IsEmpty() ? key : JoinPath(section, key);
}

std::wstring NodeName(xmlNodePtr n) {
  switch (n->type) {
    case XML_TEXT_NODE: return L"#text";
    case XML_CDATA_SECTION_NODE: return L"#cdata-section";
    case XML_COMMENT_NODE: return L"#comment";
    default: return FromX(n->name);
  }
}

std::wstring Content(xmlNodePtr n) {
  // xmlNodeGetContent joins the text of the node and of everything below it, and hands over a
  // buffer that must be freed here.
  xmlChar* text = xmlNodeGetContent(n);
  std::wstring out = FromX(text);
  if (text) xmlFree(text);
  return out;
}

CString ToCString(const std::wstring& s) { return CString(s.c_str(), static_cast<int>(s.size())); }

}  // namespace

CXMLFile::CXMLFile() {}

CXMLFile::CXMLFile(CString path) { load(path, L"xmlRoot"); }

// Copies share one document, so a change made through one shows in the other. The path and root
// name are separate.
CXMLFile::CXMLFile(const CXMLFile& other)
    : m_pDoc(other.m_pDoc), m_sFilePath(other.m_sFilePath), m_sRootName(other.m_sRootName) {}

CXMLFile& CXMLFile::operator=(const CXMLFile& other) {
  if (this != &other) {
    m_pDoc = other.m_pDoc;
    m_sFilePath = other.m_sFilePath;
    m_sRootName = other.m_sRootName;
  }
  return *this;
}

CXMLFile::~CXMLFile() {}

int CXMLFile::load(CString path, CString rootName) {
  // A held document is not replaced; it must first be dropped, as clear and DiscardChanges do.
  if (m_pDoc) return 0;
  m_sFilePath = path;
  m_sRootName = rootName;
  std::string bytes;
  zkbase::ReadResult read = path.IsEmpty() ? zkbase::kReadOpenFailed : zkbase::ReadWholeFile(path, bytes);
  // A missing file or an empty path starts a new document with just a root. Anything that exists
  // but cannot be read or parsed must not end up here, or a later save would overwrite it.
  if (read == zkbase::kReadOpenFailed) {
    const CString root = rootName.IsEmpty() ? CString(L"xmlRoot") : rootName;
    // The text goes through Parse like a file, so a root name XML does not allow ends in the
    // document without a root below.
    bytes = "<?xml version=\"1.0\" ?><" + U8(root) + "></" + U8(root) + ">";
    read = zkbase::kRead;
  }
  xmlDocPtr doc = read == zkbase::kRead ? Parse(bytes) : nullptr;
  if (doc) {
    m_pDoc = Hold(doc);
    return 2;
  }
  // As after a failed load: a document without a root element.
  m_pDoc = Hold(xmlNewDoc(X("1.0")));
  // Result 1 means such a rootless document: reads give their defaults, writes return -2 and save
  // refuses. Result 2 means a root is there.
  return m_pDoc ? 1 : 0;
}

bool CXMLFile::save(CString path) {
  if (!m_pDoc) return false;
  const CString target = path.IsEmpty() ? m_sFilePath : path;
  if (target.IsEmpty()) return false;
  // A document whose file did not parse has nothing to write; saving it
  // would only wipe that file.
  if (!xmlDocGetRootElement(m_pDoc.get())) return false;
  std::string bytes;
  if (m_pDoc->encoding) {
    // A file that named its encoding is written back in it.
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(m_pDoc.get(), &mem, &size, 0);
    if (!mem) return false;
    bytes.assign(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
    xmlFree(mem);
  } else {
    // No encoding named: UTF-8 text, not character references.
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return false;
    // The declaration is left out here and put in front by hand below, without an encoding name.
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL);
    bool dumped = ctxt && xmlSaveDoc(ctxt, m_pDoc.get()) >= 0;
    // xmlSaveClose writes out what is still pending, so it must run before buf is read. It also
    // frees the context, which is why it comes before "&& dumped" and runs after a failed dump
    // too.
    if (ctxt) dumped = xmlSaveClose(ctxt) >= 0 && dumped;
    if (dumped) bytes = "<?xml version=\"1.0\"?>\n" + std::string(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    if (!dumped) return false;
  }
  const bool ok = zkbase::SaveFileReplacing(target, bytes.data(), bytes.size()) == zkbase::kSaved;
  // The new path becomes the default for later saves only once the file is written.
  if (ok && !path.IsEmpty()) m_sFilePath = path;
  return ok;
}

void CXMLFile::clear() {
  // load refuses while a document is held, so this comes first. The file must be deleted before
  // load as well, or its old settings would be read back.
  m_pDoc.reset();
  if (!m_sFilePath.IsEmpty()) DeleteFileW(m_sFilePath);
  load(m_sFilePath, L"xmlRoot");
}

// The file is not touched. Until the next load, reads give their defaults and writes return -2.
void CXMLFile::DiscardChanges() { m_pDoc.reset(); }

CString CXMLFile::GetSaveFilePath() { return m_sFilePath; }

// The result is 1 even when the value is the default, so it does not tell whether the key exists.
int CXMLFile::GetData(LPCWSTR section, LPCWSTR key, CString def, CString& value) {
  value = ToCString(GetString(section, key, def));
  return 1;
}

CString CXMLFile::GetData(LPCWSTR section, LPCWSTR key, CString def) {
  CString value;
  GetData(section, key, def, value);
  return value;
}

int CXMLFile::GetData(LPCWSTR section, LPCWSTR key, int def, int& value) {
  value = static_cast<int>(GetLong(section, key, def));
  return 1;
}

int CXMLFile::GetData(LPCWSTR section, LPCWSTR key, int def) {
  int value = 0;
  GetData(section, key, def, value);
  return value;
}

int CXMLFile::GetData(LPCWSTR section, LPCWSTR key, double def, double& value) {
  CString text;
  // The default travels as text with six decimals, so 0.1234567 comes back as 0.123457.
  text.Format(L"%.6f", def);
  const std::wstring s = GetString(section, key, text);
  // A node that holds no number gives 0; the default stands in only for a missing node.
  value = std::wcstod(s.c_str(), nullptr);
  return 1;
}

double CXMLFile::GetData(LPCWSTR section, LPCWSTR key, double def) {
  double value = 0;
  GetData(section, key, def, value);
  return value;
}

int CXMLFile::SetData(LPCWSTR section, LPCWSTR key, const wchar_t* value) {
  SetString(section, key, value);
  return 1;
}

int CXMLFile::SetData(LPCWSTR section, LPCWSTR key, int value) {
  SetLong(section, key, value);
  return 1;
}

int CXMLFile::SetData(LPCWSTR section, LPCWSTR key, double value) {
  CString text;
  text.Format(L"%.6f", value);
  SetString(section, key, text);
  return 1;
}

void CXMLFile::SaveAllDataToXML(CStringArray& list, CString section, CString key) {
  const INT_PTR n = list.GetSize();
  // For the key "K" two items are stored as KnCount, KItem0 and KItem1. When a shorter list is
  // saved, old items beyond the count stay in the file but are no longer read.
  SetData(section, key + L"nCount", static_cast<int>(n));
  for (INT_PTR i = 0; i < n; i++) {
    CString item;
    item.Format(L"%s%d", L"Item", static_cast<int>(i));
    // The cast picks the text overload of SetData.
    SetData(section, key + item, (LPCWSTR)list[i]);
  }
}

void CXMLFile::LoadAllDataToXML(CStringArray& list, CString section, CString key) {
  int n = GetData(section, key + L"nCount", 0);
  list.RemoveAll();
  // The items are siblings of the count, so a list never holds more items
  // than its section holds elements; a damaged count costs nothing.
  IXMLDOMNodePtr holder;
  int siblings = 0;
  CString holderPath = section;
  // A trailing "/" would become an empty last name, which SelectFirst does not match, and the list
  // would come out empty.
  if (!holderPath.IsEmpty() && holderPath[holderPath.GetLength() - 1] == L'/') holderPath.Delete(holderPath.GetLength() - 1);
  if (GetNode(holderPath, holder) == 0)
    for (xmlNodePtr c = holder->children; c; c = c->next) siblings++;
  // A count of 5000 in a section with three child nodes is cut to 3. If the section is not found,
  // siblings is 0 and the list stays empty.
  if (n > siblings) n = siblings;
  for (int i = 0; i < n; i++) {
    CString item;
    item.Format(L"%s%d", L"Item", i);
    // A missing item is added as empty text, so the items after it keep their index.
    list.Add(GetData(section, key + item, CString()));
  }
}

std::wstring CXMLFile::GetString(CString section, CString key, CString def) {
  std::wstring value, attr;
  GetNodeValue(section, key, def, value, CString(), CString(), attr);
  return value;
}

long CXMLFile::SetString(CString section, CString key, CString value) {
  return SetNodeValue(section, key, value, CString(), CString());
}

long CXMLFile::GetLong(CString section, CString key, long def) {
  CString text;
  text.Format(L"%d", static_cast<int>(def));
  const std::wstring s = GetString(section, key, text);
  // As the C library reads an int, clipped to its range.
  long long v = std::wcstoll(s.c_str(), nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<long>(v);
}

long CXMLFile::SetLong(CString section, CString key, long value) {
  CString text;
  // The cast matches "%d", which reads an int, while long is wider on some platforms.
  text.Format(L"%d", static_cast<int>(value));
  return SetString(section, key, text);
}

std::wstring CXMLFile::GetAttribute(CString section, CString key, CString name, CString unused) {
  std::wstring value, attr;
  GetNodeValue(section, key, CString(), value, name, unused, attr);
  return attr;
}

long CXMLFile::SetAttribute(CString section, CString key, CString name, CString value) {
  // The empty value tells SetNodeValue to leave the content as it is, so that only the attribute
  // changes.
  return SetNodeValue(section, key, CString(), name, value);
}

long CXMLFile::GetNodeValue(CString section, CString key, CString def, std::wstring& value, CString attrName,
                            CString, std::wstring& attrValue) {
  // The default is set first, so both early returns leave it in place. A node that exists but is
  // empty gives empty text, not the default.
  value.assign(def.GetString(), static_cast<size_t>(def.GetLength()));
  if (!m_pDoc) return -1;
  const CString query = ReadQuery(section, key);
  xmlNodePtr n = SelectFirst(m_pDoc.get(), QuerySegments(std::wstring(query.GetString(), query.GetLength())));
  if (!n) return -1;
  value = Content(n);
  if (!attrName.IsEmpty()) {
    xmlChar* a = xmlGetProp(n, X(U8(attrName)));
    attrValue = FromX(a);
    if (a) xmlFree(a);
  }
  return 0;
}

long CXMLFile::SetNodeValue(CString section, CString key, CString value, CString attrName, CString attrValue) {
  if (!m_pDoc) return -2;
  IXMLDOMElementPtr root;
  if (GetRootElem(root) != 0) return -2;
  const std::string attr = U8(attrName);
  // Checked before FindNode creates anything, so a bad attribute name does not leave new elements
  // behind.
  if (!attrName.IsEmpty() && !ValidName(attr)) return -2;
  int count = 0;
  std::wstring* names = ParseKeys(JoinPath(section, key), count);
  // Writes follow the exact path from the root's children and create what is missing: "a/b" with
  // key "k" goes to a, b and k below the root. Reads accept the same names at any depth.
  IXMLDOMNodePtr element = FindNode(root, names, count, true);
  delete[] names;
  if (!element) return -2;
  xmlNodePtr n = element.get();
  // An empty value skips this step and keeps the old content. Otherwise the children are retired,
  // not freed, because a caller may still hold a handle to one of them.
  if (!value.IsEmpty()) {
    while (n->children) Retire(n->children);
    xmlNodePtr text = xmlNewDocText(m_pDoc.get(), X(U8(value)));
    if (!text) return -3;
    if (!xmlAddChild(n, text)) {
      // The text was not attached, so the document will not free it.
      xmlFreeNode(text);
      return -3;
    }
  }
  if (!attrName.IsEmpty() && !xmlSetProp(n, X(attr), X(U8(attrValue)))) return -3;
  return 0;
}

long CXMLFile::DeleteSetting(CString section, CString key) {
  CString path = section;
  // With an empty key the path ends in "/", which ParseKeys drops, so the whole section is
  // removed.
  if (!section.IsEmpty()) path = JoinPath(section, key);
  IXMLDOMElementPtr root;
  if (m_pDoc && GetRootElem(root) == 0) {
    int count = 0;
    std::wstring* names = ParseKeys(path, count);
    IXMLDOMNodePtr element = FindNode(root, names, count, false);
    delete[] names;
    // The root itself (an empty path) stays.
    if (element && element != root) Retire(element.get());
  }
  return -1;
}

long CXMLFile::GetKeys(CString path, std::vector<std::wstring>& names) {
  if (!m_pDoc) return -1;
  IXMLDOMElementPtr root;
  if (GetRootElem(root) != 0) return 0;
  int count = 0;
  std::wstring* parts = ParseKeys(path, count);
  IXMLDOMNodePtr element = FindNode(root, parts, count, false);
  delete[] parts;
  // Names are added to what the caller's vector holds. Text and comments count as children too and
  // appear as "#text" or "#comment"; a path that is not found adds nothing and still gives 0.
  if (element)
    for (xmlNodePtr c = element->children; c; c = c->next) names.push_back(NodeName(c));
  return 0;
}

long CXMLFile::GetKeysValue(CString path, CStringArray& names) {
  std::vector<std::wstring> list;
  const long result = GetKeys(path, list);
  for (const std::wstring& s : list) names.Add(ToCString(s));
  return result;
}

long CXMLFile::GetNode(CString path, IXMLDOMNodePtr& found) {
  found.reset();
  if (!m_pDoc) return -1;
  xmlNodePtr n = SelectFirst(m_pDoc.get(), QuerySegments(std::wstring(path.GetString(), path.GetLength())));
  if (!n) return -1;
  found = IXMLDOMNodePtr(m_pDoc, n);
  return 0;
}

long CXMLFile::GetRootElem(IXMLDOMElementPtr& root) {
  root.reset();
  if (!m_pDoc) return -1;
  xmlNodePtr r = xmlDocGetRootElement(m_pDoc.get());
  if (!r) return -1;
  root = IXMLDOMElementPtr(m_pDoc, r);
  return 0;
}

// Goes down one level for each name and takes the first child element that bears it. With create
// set, a missing element is added at the end of its parent; without it the result is null.
IXMLDOMNodePtr CXMLFile::FindNode(IXMLDOMNodePtr start, std::wstring* names, int count, bool create) {
  IXMLDOMNodePtr current = start;
  for (int i = 0; current && i < count; i++) {
    const std::string name = U8(names[i]);
    xmlNodePtr found = nullptr;
    for (xmlNodePtr c = current->children; c && !found; c = c->next)
      if (c->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(c->name)) found = c;
    if (!found) {
      // Names XML does not allow are refused rather than written into a
      // file no reader would take.
      if (!create || !ValidName(name)) return nullptr;
      found = xmlNewDocNode(current->doc, NULL, X(name), NULL);
      if (!found) return nullptr;
      if (!xmlAddChild(current.get(), found)) {
        // xmlAddChild failed, so the node still belongs to this method.
        xmlFreeNode(found);
        return nullptr;
      }
    }
    current = IXMLDOMNodePtr(current, found);
  }
  return current;
}

std::wstring* CXMLFile::ParseKeys(CString path, int& count) {
  std::wstring s(path.GetString(), static_cast<size_t>(path.GetLength()));
  // XML names cannot hold blanks, so "My Key" becomes the element My_Key.
  for (wchar_t& c : s)
    if (c == L' ') c = L'_';
  if (!s.empty() && s.back() == L'/') s.pop_back();
  // One name more than there are slashes: "a/b c/" loses its last "/" and gives "a" and "b_c". The
  // caller owns the array and must release it with delete[].
  count = 1;
  for (wchar_t c : s)
    if (c == L'/') count++;
  std::wstring* names = new std::wstring[count];
  int k = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == L'/') {
      names[k++] = s.substr(start, i - start);
      start = i + 1;
    }
  }
  // An empty path still counts as one name, left empty, which FindNode does not find.
  if (start < s.size()) names[k] = s.substr(start);
  return names;
}

CString CXMLFile::GetAttributes(IXMLDOMNodePtr& node, CString name) {
  // Only elements carry attributes; other nodes, like a missing attribute, give empty text.
  if (!node || node->type != XML_ELEMENT_NODE) return CString();
  xmlChar* a = xmlGetProp(node.get(), X(U8(name)));
  CString out = ToCString(FromX(a));
  if (a) xmlFree(a);
  return out;
}

CString CXMLFile::GetNodeValue(IXMLDOMNodePtr& node) {
  if (!node) return CString();
  return ToCString(Content(node.get()));
}
