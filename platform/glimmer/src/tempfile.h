#pragma once
// Temporary files in a folder private to the user, and whole-file bytes.
#include <afx.h>

#include <string>
#include <vector>

namespace glimmer {
// A new, exclusively created empty file with the extension; "" on failure.
CString MakeTempFile(const CString& extension);
int WriteBytes(const CString& path, const void* data, size_t n);
int ReadBytes(const CString& path, std::vector<unsigned char>& out, size_t maxBytes);
void RemoveFile(const CString& path);
std::string Native(const CString& path);
}  // namespace glimmer
