#pragma once
// Export macro of the AutoCAD substitute library.
#if defined(ACAD_BUILD)
#define ACAD_API __attribute__((visibility("default")))
#else
#define ACAD_API __attribute__((visibility("default")))
#endif
