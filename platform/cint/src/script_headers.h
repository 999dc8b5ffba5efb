// The C library as CINT offered it without includes, parsed into every
// interpreter before anything else. <math.h> is taken in its C form: the C++
// <cmath> costs more than everything else together; a script that wants its
// overloads includes it. Precompiled at build time when clang++ 14 is there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <ctime>
#include <climits>
#include <cfloat>
#include <cstdarg>
#include <cstdint>
#define _GLIBCXX_INCLUDE_NEXT_C_HEADERS
#include <math.h>
#undef _GLIBCXX_INCLUDE_NEXT_C_HEADERS
