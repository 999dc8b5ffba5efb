#pragma once
// Zip archives in memory (deflate, no password), for packed script files
// and store packages.
#include <afx.h>

#include "BasaluneExport.h"

// An archive of one member holding the given bytes. 1 on success.
BASALUNE_API int ZipPackOne(const CStringA& memberName, const BYTE* data, size_t size, CByteArray& zip);
// The first member of an archive, whatever its name; 0 when the bytes are
// not a zip archive, the member is damaged or larger than maxSize.
BASALUNE_API int ZipUnpackFirst(const BYTE* zip, size_t size, CByteArray& member, size_t maxSize,
                                CStringA* memberName = NULL);
