/*
 * Gives the layer's declarations integers of fixed width and one wide text character.
 */
#pragma once
// Base integer types and the text character of the ObjectARX layer.
#include <cstdint>
#include <cstddef>
#include <cwchar>
#include "acad_export.h"

#ifndef ACHAR_DEFINED
#define ACHAR_DEFINED
typedef wchar_t ACHAR;
#endif
#ifndef ACRX_T
// Pastes L onto the argument unexpanded, so x must be a literal: ACRX_T("a") becomes L"a".
#define ACRX_T(x) L##x
#endif

struct Adesk {
    typedef int8_t Int8;
    typedef int16_t Int16;
    typedef int32_t Int32;
    typedef int64_t Int64;
    typedef uint8_t UInt8;
    typedef uint16_t UInt16;
    typedef uint32_t UInt32;
    typedef uint64_t UInt64;
    typedef intptr_t IntPtr;
    typedef uintptr_t UIntPtr;
    // Pointer sized, unlike long, which stays 32 bits on 64-bit Windows.
    typedef intptr_t LongPtr;
    typedef uintptr_t ULongPtr;
    typedef bool Boolean;
    typedef bool Bool;
    static const bool kFalse = false;
    static const bool kTrue = true;
};
