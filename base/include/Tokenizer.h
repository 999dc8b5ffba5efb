#pragma once
// CTokenizer: reads a text token by token. A token ends at the first
// character of the delimiter set; typed readers convert the next token and
// fall back to the caller's default.
#include <afx.h>
#include "BasaluneExport.h"

class BASALUNE_API CTokenizer {
 public:
  CTokenizer();
  CTokenizer(CString text, CString delimiters);
  CTokenizer(const CTokenizer& other);
  CTokenizer& operator=(const CTokenizer& other);
  virtual ~CTokenizer();

  virtual CString Next();
  // quoted != 0: the text between the next pair of double quotes, delimiters
  // included; what follows the closing quote up to the next delimiter is dropped.
  virtual CString NextString(int quoted, CString def);
  virtual int NextInt(int def);
  virtual long NextLong(long def);
  // A ',' in the token is read as the decimal point.
  virtual float NextFloat(float def);
  virtual double NextDouble(double def);
  // A number (non-zero is 1) or "true"/"false" in any case.
  virtual int NextBool(int def);
  virtual int HasMoreTokens();
  virtual void SetDelimiter(CString delimiters);
  virtual void SetString(CString text);

 protected:
  CString m_sString;
  CString m_sDelimiter;
  int m_nCurPos;

 private:
  bool IsDelimiter(wchar_t ch) const;
  CString NextQuoted();
};
