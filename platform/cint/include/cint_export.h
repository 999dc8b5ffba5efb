// Export macro of the interpreter library.
#pragma once

#if defined(CINT_BUILD)
#define CINT_API __attribute__((visibility("default")))
#else
#define CINT_API
#endif
