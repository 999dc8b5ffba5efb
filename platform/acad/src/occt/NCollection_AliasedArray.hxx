// Debian's OpenCASCADE 7.6.3 development package lacks this header, which its
// own triangulation headers include. This stand-in declares what they use; it
// is found only after the system's include folder, so a package that ships the
// header wins. The solids never touch triangulation nodes through it.
#ifndef _NCollection_AliasedArray_HeaderFile
#define _NCollection_AliasedArray_HeaderFile

#include <Standard.hxx>
#include <Standard_DefineAlloc.hxx>
#include <Standard_Integer.hxx>
#include <Standard_OutOfRange.hxx>
#include <Standard_TypeMismatch.hxx>
#include <utility>

// Keeps a run of equal-sized elements whose type the caller names at each access: the array holds
// just a byte pointer, a stride and a length, and the typed accessors check stride and index
// before casting. The memory is either allocated here or borrowed from the caller. myDeletable
// tells which, and it alone decides whether the destructor and Move free the buffer. Elements are
// raw bytes, so no element constructor or destructor runs.
template <int MyAlignSize = 16>
class NCollection_AliasedArray {
public:
    DEFINE_STANDARD_ALLOC

    explicit NCollection_AliasedArray(Standard_Integer theStride) : myData(NULL), myStride(theStride), mySize(0), myDeletable(false) {}
    NCollection_AliasedArray(Standard_Integer theStride, Standard_Integer theLength)
        : myData(NULL), myStride(theStride), mySize(theLength), myDeletable(true) {
        // A length of zero is refused too; an empty array comes from the constructor that takes
        // the stride alone.
        if (theLength <= 0 || myStride <= 0) throw Standard_RangeError("NCollection_AliasedArray, stride or length is invalid");
        myData = (Standard_Byte*)Standard::AllocateAligned(SizeBytes(), MyAlignSize);
    }
    // Wraps the caller's elements without copying them, so they must outlive this array and stay
    // where they are.
    template <typename Type_t>
    NCollection_AliasedArray(const Type_t& theBegin, Standard_Integer theLength)
        : myData((Standard_Byte*)&theBegin), myStride((Standard_Integer)sizeof(Type_t)), mySize(theLength), myDeletable(false) {}
    NCollection_AliasedArray(NCollection_AliasedArray&& theOther)
        : myData(theOther.myData), myStride(theOther.myStride), mySize(theOther.mySize), myDeletable(theOther.myDeletable) {
        // Only ownership leaves the source: it still points at the same memory and reports the
        // same size, but no longer frees it, which prevents a double free.
        theOther.myDeletable = false;
    }
    ~NCollection_AliasedArray() {
        if (myDeletable) Standard::FreeAligned(myData);
    }

    Standard_Integer Stride() const { return myStride; }
    Standard_Integer Size() const { return mySize; }
    Standard_Integer Length() const { return mySize; }
    Standard_Boolean IsEmpty() const { return mySize == 0; }
    Standard_Integer Lower() const { return 0; }
    Standard_Integer Upper() const { return mySize - 1; }
    Standard_Boolean IsDeletable() const { return myDeletable; }
    Standard_Boolean IsAllocated() const { return myDeletable; }
    // Both factors are widened before multiplying: a stride of 24 and 100,000,000 elements make
    // 2,400,000,000 bytes, more than a 32-bit int holds.
    Standard_Size SizeBytes() const { return size_t(myStride) * size_t(mySize); }

    NCollection_AliasedArray& Move(NCollection_AliasedArray& theOther) {
        // Without this test an owning array would free its buffer and then go on pointing at it.
        if (&theOther == this) return *this;
        if (myDeletable) Standard::FreeAligned(myData);
        myStride = theOther.myStride;
        mySize = theOther.mySize;
        myDeletable = theOther.myDeletable;
        myData = theOther.myData;
        theOther.myDeletable = false;
        return *this;
    }

    template <typename Type_t>
    const Type_t& Value(Standard_Integer theIndex) const {
        // Sizes are compared, not types: with a stride of 12, a 12-byte type passes and an 8-byte
        // one throws.
        if (size_t(myStride) != sizeof(Type_t)) throw Standard_TypeMismatch("NCollection_AliasedArray::Value(), wrong type");
        if (theIndex < 0 || theIndex >= mySize) throw Standard_OutOfRange("NCollection_AliasedArray::Value(), out of range index");
        return *reinterpret_cast<const Type_t*>(myData + size_t(myStride) * size_t(theIndex));
    }
    // On a wrapped buffer, writes through the returned reference land in the caller's own
    // elements.
    template <typename Type_t>
    Type_t& ChangeValue(Standard_Integer theIndex) {
        if (size_t(myStride) != sizeof(Type_t)) throw Standard_TypeMismatch("NCollection_AliasedArray::ChangeValue(), wrong type");
        if (theIndex < 0 || theIndex >= mySize) throw Standard_OutOfRange("NCollection_AliasedArray::ChangeValue(), out of range index");
        return *reinterpret_cast<Type_t*>(myData + size_t(myStride) * size_t(theIndex));
    }

protected:
    Standard_Byte* myData;
    Standard_Integer myStride;
    Standard_Integer mySize;
    Standard_Boolean myDeletable;

private:
    NCollection_AliasedArray(const NCollection_AliasedArray&) = delete;
    NCollection_AliasedArray& operator=(const NCollection_AliasedArray&) = delete;
};

#endif
