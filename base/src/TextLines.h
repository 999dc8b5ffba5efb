#pragma once
// The suite's text files of lines: the ANSI code page with CR LF, or UTF-8
// after a signature once a line holds a character the code page cannot.
#include <afx.h>

#include <string>

namespace zkbase {

std::string EncodeTextLines(const CStringArray& lines);
// Splits at LF (one CR before it goes too) and decodes each line by the
// form the first bytes name; lines are added to what is there.
void DecodeTextLines(const std::string& bytes, CStringArray& lines);

}  // namespace zkbase
