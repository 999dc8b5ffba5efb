#pragma once
// The one way text goes into the XML parts the layer writes. XML 1.0 cannot
// hold control characters other than tab and line ends, U+FFFE/U+FFFF or
// lone surrogates: a file holding one is refused by every reader, this
// layer's own included. Such characters are dropped, or, where the format
// has an escape for them (the workbook's "_xHHHH_"), replaced by it.
#include <string>

struct _xmlNode;

namespace zkoffice {

// Reading parsed parts: an attribute by its local name, whatever its
// namespace (false, out unchanged, when the node has none such) ...
bool Attr(_xmlNode* n, const char* name, std::string* out);
std::string AttrOr(_xmlNode* n, const char* name, const std::string& def = std::string());
// ... and a node written back as XML text.
std::string Dump(_xmlNode* n);

enum class XmlBad { Drop, ExcelEscape };

// Appends text escaped for element content (attr false) or an attribute
// value in double quotes (attr true).
void XmlEscape(std::string& out, const std::wstring& text, bool attr, XmlBad bad = XmlBad::Drop);
// The same for UTF-8 text; invalid sequences are dropped.
std::string XmlEscapeUtf8(const std::string& utf8, bool attr = true);
// Text read raw from XML with its five named entities resolved; any other
// '&' stays as it is.
std::string XmlUnescape(const std::string& text);
// Whether a character may stand in an XML 1.0 document.
inline bool XmlCharAllowed(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c < 0xFFFE) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace zkoffice
