/*
 * Presents one std::vector through int indices and counts. Edit calls mostly return the array
 * itself so they can be chained, and every search by value goes through the same linear scan,
 * findFrom. Storage is left to the vector, so a call that reallocates it invalidates references,
 * pointers and iterators taken earlier.
 */
#pragma once
// AcArray: the growable array of the ObjectARX layer, on std::vector.
#include <vector>
#include <algorithm>
#include "adesk.h"

template <class T>
class AcArray {
public:
    AcArray() {}
    // Only reserves room: AcArray<int>(5) has length 0, while AcArray<int>{5} picks the list
    // constructor and holds one element, 5. The second argument is ignored.
    explicit AcArray(int physLen, int = 8) { m_v.reserve(physLen > 0 ? physLen : 0); }
    AcArray(std::initializer_list<T> l) : m_v(l) {}

    int length() const { return (int)m_v.size(); }
    int logicalLength() const { return (int)m_v.size(); }
    int physicalLength() const { return (int)m_v.capacity(); }
    bool isEmpty() const { return m_v.empty(); }
    // Growing adds value-initialised elements (0 for numbers, null for pointers); a negative n
    // empties the array.
    AcArray& setLogicalLength(int n) { m_v.resize(n > 0 ? n : 0); return *this; }
    // Never shrinks the storage or changes the length.
    AcArray& setPhysicalLength(int n) { if (n > 0) m_v.reserve(n); return *this; }

    // The index is not checked here; at() and setAt() throw std::out_of_range instead.
    T& operator[](int i) { return m_v[i]; }
    const T& operator[](int i) const { return m_v[i]; }
    T& at(int i) { return m_v.at(i); }
    const T& at(int i) const { return m_v.at(i); }
    AcArray& setAt(int i, const T& v) { m_v.at(i) = v; return *this; }
    T& first() { return m_v.front(); }
    const T& first() const { return m_v.front(); }
    T& last() { return m_v.back(); }
    const T& last() const { return m_v.back(); }

    int append(const T& v) { m_v.push_back(v); return (int)m_v.size() - 1; }
    AcArray& append(const AcArray& o) { m_v.insert(m_v.end(), o.m_v.begin(), o.m_v.end()); return *this; }
    // i may equal the length, which appends.
    AcArray& insertAt(int i, const T& v) { m_v.insert(m_v.begin() + i, v); return *this; }
    AcArray& removeAt(int i) { m_v.erase(m_v.begin() + i); return *this; }
    AcArray& removeFirst() { if (!m_v.empty()) m_v.erase(m_v.begin()); return *this; }
    AcArray& removeLast() { if (!m_v.empty()) m_v.pop_back(); return *this; }
    AcArray& removeAll() { m_v.clear(); return *this; }
    // Both ends are inclusive: s = 1, e = 2 on {a, b, c, d} leaves {a, d}.
    AcArray& removeSubArray(int s, int e) { m_v.erase(m_v.begin() + s, m_v.begin() + e + 1); return *this; }
    // Removes just the first match at or after start; later duplicates stay.
    bool remove(const T& v, int start = 0) {
        int i = findFrom(v, start);
        if (i < 0) return false;
        removeAt(i);
        return true;
    }
    bool contains(const T& v, int start = 0) const { return findFrom(v, start) >= 0; }
    bool find(const T& v, int& index, int start = 0) const { index = findFrom(v, start); return index >= 0; }
    int find(const T& v) const { return findFrom(v, 0); }
    // A negative start counts as 0, and one past the end finds nothing. T needs operator==.
    int findFrom(const T& v, int start) const {
        for (int i = start < 0 ? 0 : start; i < (int)m_v.size(); ++i)
            if (m_v[i] == v) return i;
        return -1;
    }
    AcArray& reverse() { std::reverse(m_v.begin(), m_v.end()); return *this; }
    AcArray& swap(int i, int j) { std::swap(m_v[i], m_v[j]); return *this; }
    const T* asArrayPtr() const { return m_v.data(); }
    T* asArrayPtr() { return m_v.data(); }
    bool operator==(const AcArray& o) const { return m_v == o.m_v; }
    bool operator!=(const AcArray& o) const { return !(m_v == o.m_v); }

    typename std::vector<T>::iterator begin() { return m_v.begin(); }
    typename std::vector<T>::iterator end() { return m_v.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_v.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_v.end(); }
    std::vector<T>& vec() { return m_v; }
    const std::vector<T>& vec() const { return m_v; }

private:
    std::vector<T> m_v;
};

// Removing elements drops the pointers without freeing what they point to.
typedef AcArray<void*> AcDbVoidPtrArray;
typedef AcArray<int> AcDbIntArray;
typedef AcArray<double> AcDbDoubleArray;
