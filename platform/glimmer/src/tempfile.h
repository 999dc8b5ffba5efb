#pragma once
// Temporary files in a folder private to the user, and whole-file bytes.
#include <afx.h>

#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace glimmer {
// A new, exclusively created empty file with the extension; "" on failure.
CString MakeTempFile(const CString& extension);
// Whole files through the atomic save: a failure leaves the old file.
int WriteBytes(const CString& path, const void* data, size_t n);
int SavePng(cairo_surface_t* surface, const CString& path);
int ReadBytes(const CString& path, std::vector<unsigned char>& out, size_t maxBytes);
void RemoveFile(const CString& path);
std::string Native(const CString& path);
}  // namespace glimmer
