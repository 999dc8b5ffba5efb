#pragma once
// CHandleMap: the temporary objects FromHandle makes for handles that no
// object of the program wraps (a font a DC hands back, a sub-menu, an
// image list a control holds). One per handle, owned by the map: deleted
// when the handle is destroyed, forgotten when the object itself destroys
// its handle. An object whose handle is only borrowed never destroys it.
#include <windows.h>

#include <map>

template <class H, class T, H T::*Handle>
class CHandleMap {
 public:
  // The temporary object of h, made by make (a T* from nothing) on first ask.
  template <class Make>
  T* FromHandle(H h, Make make) {
    if (!h) return nullptr;
    auto it = m_temps.find(h);
    if (it != m_temps.end()) return it->second;
    T* p = make();
    p->*Handle = h;
    m_temps[h] = p;
    return p;
  }
  T* FromHandle(H h) {
    return FromHandle(h, [] { return new T(); });
  }

  // Whether p is the temporary object of its handle: its handle is borrowed.
  bool IsTemporary(const T* p) const {
    auto it = m_temps.find(p->*Handle);
    return p->*Handle && it != m_temps.end() && it->second == p;
  }

  // p, h's temporary object or not, is destroying h itself.
  void Forget(H h, const T* p) {
    auto it = m_temps.find(h);
    if (it != m_temps.end() && it->second == p) m_temps.erase(it);
  }

  // h was destroyed: its temporary object, with no handle left, goes too.
  void Destroyed(H h) {
    auto it = m_temps.find(h);
    if (it == m_temps.end()) return;
    T* p = it->second;
    m_temps.erase(it);
    p->*Handle = nullptr;
    delete p;
  }

  // The wrapper's Attach and Detach: a null handle is not taken.
  static BOOL Attach(T* p, H h) {
    if (!h) return FALSE;
    p->*Handle = h;
    return TRUE;
  }
  static H Detach(T* p) {
    H h = p->*Handle;
    p->*Handle = nullptr;
    return h;
  }

 private:
  std::map<H, T*> m_temps;
};
