// CString::Format with MSVC's printf rules.
//
// A conversion is %[flags][width][.precision][size]type. Sizes: hh, h (16
// bits), l and I32 (32 bits: MSVC's long), ll, I64, L, j, z, t and I (64 bits;
// I is pointer-sized). In a wide format %s/%c are wide and %S/%C 8-bit; in an
// 8-bit format the reverse; h forces 8-bit, l/w wide. Numbers go through the C
// runtime's snprintf on a narrow format built here, so rounding is its own.
// %p prints 16 upper-case hex digits as MSVC's; %n writes nothing.
//
// Arguments come either from a va_list (read with MSVC's sizes) or from the
// typed slots the Format templates capture; slots carry their type, so a text
// prints as what it is and a number converts to what the conversion wants.
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "afxstr.h"
#include "cstring_internal.h"

namespace {

// Holds the size prefix that Run parsed. Its meaning depends on the conversion type: IntBits turns
// it into a bit count for integers, Run turns it into a choice of narrow or wide for texts and
// characters, and FormatDouble looks only for SzLongDouble.
enum SizeKind { SzDefault, SzChar, SzShort, SzInt32, SzInt64, SzLongDouble, SzNarrow, SzWide };

// Supplies the arguments one by one. Each call consumes an argument, so calls must follow the
// order of the format: a starred width, then a starred precision, then the value.
struct Source {
  virtual ~Source() {}
  virtual int NextStar() = 0;
  // The argument's bits for an integer conversion; `bits` is 8, 16, 32 or 64.
  virtual uint64_t NextInt(int bits, bool isSigned) = 0;
  virtual double NextDouble(bool longDouble) = 0;
  virtual const void* NextPointer() = 0;
  virtual int64_t NextChar() = 0;
  // Sets one of narrow/wide (or neither for a null text).
  virtual void NextText(bool wantWide, const char*& narrow, const wchar_t*& wide) = 0;
};

// MSVC sizes: an int-sized argument for everything up to 32 bits.
struct VaSource : Source {
  va_list ap;
  // Works on its own copy, so the caller's va_list is not advanced; the destructor ends the copy.
  explicit VaSource(va_list src) { va_copy(ap, src); }
  ~VaSource() override { va_end(ap); }
  int NextStar() override { return va_arg(ap, int); }
  uint64_t NextInt(int bits, bool isSigned) override {
    if (bits == 64) return static_cast<uint64_t>(va_arg(ap, long long));
    // An 8 or 16-bit argument was promoted to int when it was passed, so it is read as one;
    // FormatInt cuts it down afterwards. The signed read extends the sign to 64 bits, the unsigned
    // read below fills with zeros.
    if (isSigned) return static_cast<uint64_t>(static_cast<int64_t>(va_arg(ap, int)));
    return va_arg(ap, unsigned int);
  }
  double NextDouble(bool longDouble) override {
    // Must be read as a long double to keep the list in step, even though the value is then
    // formatted as a double.
    if (longDouble) return static_cast<double>(va_arg(ap, long double));
    return va_arg(ap, double);
  }
  const void* NextPointer() override { return va_arg(ap, const void*); }
  int64_t NextChar() override { return va_arg(ap, int); }
  void NextText(bool wantWide, const char*& narrow, const wchar_t*& wide) override {
    // Nothing in a va_list tells the text's type, so wantWide alone decides how the pointer is
    // read.
    if (wantWide) wide = va_arg(ap, const wchar_t*);
    else narrow = va_arg(ap, const char*);
  }
};

struct SlotSource : Source {
  const ZkFormatArg* args;
  int count;
  int next;
  // start is a zero-based index; RunMessage uses it to begin at a numbered insert.
  SlotSource(const ZkFormatArg* a, int n, int start = 0) : args(a), count(n), next(start) {}
  const ZkFormatArg* Take() {
    static const ZkFormatArg none = ZkFormatArg();
    // When the format asks for more arguments than were given, a shared value-initialised slot is
    // returned instead of reading outside the array.
    if (next < 0 || next >= count) {
      ++next;
      return &none;
    }
    return &args[next++];
  }
  // Converts a slot of any kind to an integer. Texts and pointers give their address.
  static int64_t AsInt(const ZkFormatArg& a) {
    switch (a.kind) {
      case ZkFormatArg::SignedInt: return a.i;
      case ZkFormatArg::UnsignedInt: return static_cast<int64_t>(a.u);
      case ZkFormatArg::Double:
        // Only a NaN differs from itself. The bounds after it lie just inside the int64_t range
        // (about 9.223e18), because casting a double outside that range is undefined; between them
        // the fraction is cut, so 3.7 gives 3.
        if (!(a.d == a.d)) return 0;
        if (a.d >= 9.2e18) return INT64_MAX;
        if (a.d <= -9.2e18) return INT64_MIN;
        return static_cast<int64_t>(a.d);
      case ZkFormatArg::Pointer: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.p));
      case ZkFormatArg::NarrowText: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.sa));
      case ZkFormatArg::WideText: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.sw));
      default: return 0;
    }
  }
  int NextStar() override {
    int64_t v = AsInt(*Take());
    // The lower bound is -INT_MAX rather than INT_MIN so that the result can be negated.
    return v > INT_MAX ? INT_MAX : (v < -INT_MAX ? -INT_MAX : static_cast<int>(v));
  }
  // Ignores the requested size and returns all 64 bits; FormatInt does the narrowing.
  uint64_t NextInt(int, bool) override { return static_cast<uint64_t>(AsInt(*Take())); }
  double NextDouble(bool) override {
    const ZkFormatArg& a = *Take();
    // Integers are converted by value, so a slot holding 3 prints as 3.000000 with %f.
    switch (a.kind) {
      case ZkFormatArg::Double: return a.d;
      case ZkFormatArg::SignedInt: return static_cast<double>(a.i);
      case ZkFormatArg::UnsignedInt: return static_cast<double>(a.u);
      default: return 0.0;
    }
  }
  const void* NextPointer() override {
    const ZkFormatArg& a = *Take();
    switch (a.kind) {
      case ZkFormatArg::Pointer: return a.p;
      case ZkFormatArg::NarrowText: return a.sa;
      case ZkFormatArg::WideText: return a.sw;
      default: return reinterpret_cast<const void*>(static_cast<uintptr_t>(AsInt(a)));
    }
  }
  int64_t NextChar() override { return AsInt(*Take()); }
  void NextText(bool, const char*& narrow, const wchar_t*& wide) override {
    const ZkFormatArg& a = *Take();
    // The slot's kind overrides the requested width, so a wide text passed to an 8-bit conversion
    // is still read as wide. A slot that holds no text leaves both pointers null, and FormatText
    // then prints "(null)".
    if (a.kind == ZkFormatArg::NarrowText) narrow = a.sa;
    else if (a.kind == ZkFormatArg::WideText) wide = a.sw;
  }
};

// Appends to a string owned by the caller, which must outlive the writer.
template <typename C> struct Writer {
  std::basic_string<C>& out;
  explicit Writer(std::basic_string<C>& o) : out(o) {}
  void Put(C c, int n = 1) {
    if (n > 0) out.append(static_cast<size_t>(n), c);
  }
  void Put(const C* p, size_t n) { out.append(p, n); }
  void PutAscii(const char* p, size_t n) {
    // The step through unsigned char stops a byte of 128 or more from being sign-extended into a
    // wide character.
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<C>(static_cast<unsigned char>(p[i])));
  }
};

struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: %f prints six decimals, %.0f none.
  int precision = -1;
  SizeKind size = SzDefault;
};

// Rebuilds the parsed conversion as a narrow format for snprintf, with the length modifier chosen
// by the caller. For example, %-8.3I64d becomes "%-8.3lld". The modifier must match the type of
// the argument handed to CFormat.
std::string NumberFormat(const Conversion& s, const char* lengthMod, char type) {
  std::string f = "%";
  if (s.left) f += '-';
  if (s.plus) f += '+';
  if (s.space) f += ' ';
  if (s.alt) f += '#';
  if (s.zero) f += '0';
  if (s.width > 0) f += std::to_string(s.width);
  if (s.precision >= 0) {
    f += '.';
    f += std::to_string(s.precision);
  }
  f += lengthMod;
  f += type;
  return f;
}

template <typename... A> std::string CFormat(const std::string& fmt, A... a) {
  char small[128];
  int n = std::snprintf(small, sizeof small, fmt.c_str(), a...);
  if (n < 0) return std::string();
  // snprintf returns the full length without the terminator, so up to 127 characters fit in the
  // small buffer. Longer results are formatted again into a string of n + 1 characters, whose last
  // one, the terminator, is then cut off.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&big[0], big.size(), fmt.c_str(), a...);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Text of the target width from an 8-bit or a wide source.
void ToTarget(const char* p, size_t n, std::wstring& out) {
  // The four overloads cover each pairing of source and target width, so FormatText and FormatChar
  // can call one name whatever C is. Differing widths convert through CP_ACP; equal widths copy
  // the n characters as they are.
  CStringW w;
  zk_str::WideFromNarrow(CP_ACP, p, static_cast<int>(n), w);
  out.assign(w.GetString(), static_cast<size_t>(w.GetLength()));
}
void ToTarget(const wchar_t* p, size_t n, std::string& out) {
  CStringA a;
  zk_str::NarrowFromWide(CP_ACP, p, static_cast<int>(n), a);
  out.assign(a.GetString(), static_cast<size_t>(a.GetLength()));
}
void ToTarget(const char* p, size_t n, std::string& out) { out.assign(p, n); }
void ToTarget(const wchar_t* p, size_t n, std::wstring& out) { out.assign(p, n); }

template <typename C> void PutPadded(Writer<C>& w, const Conversion& s, const C* p, size_t n) {
  // Width is counted in characters of the target text, after any conversion. The left flag wins
  // over the zero flag: %05s with "ab" gives "000ab", while %-05s puts three blanks after it.
  int pad = s.width > static_cast<int>(n) ? s.width - static_cast<int>(n) : 0;
  if (!s.left) w.Put(s.zero ? C('0') : C(' '), pad);
  w.Put(p, n);
  if (s.left) w.Put(C(' '), pad);
}

template <typename C> void FormatText(Writer<C>& w, const Conversion& s, bool wantWide, Source& src) {
  const char* na = nullptr;
  const wchar_t* wi = nullptr;
  src.NextText(wantWide, na, wi);
  std::basic_string<C> text;
  if (!na && !wi) {
    ToTarget("(null)", 6, text);
    // Precision also shortens the placeholder: %.3s of a null text prints "(nu".
    if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) text.resize(static_cast<size_t>(s.precision));
  } else if (na) {
    // Precision bounds what is read of the source.
    size_t n = s.precision >= 0 ? strnlen(na, static_cast<size_t>(s.precision)) : std::strlen(na);
    ToTarget(na, n, text);
  } else {
    // With a precision the source is scanned no further than that many characters, so it need not
    // be terminated. The limit counts source characters, before conversion to the target width.
    size_t n = s.precision >= 0 ? wcsnlen(wi, static_cast<size_t>(s.precision)) : std::wcslen(wi);
    ToTarget(wi, n, text);
  }
  PutPadded(w, s, text.data(), text.size());
}

template <typename C> void FormatChar(Writer<C>& w, const Conversion& s, bool wantWide, Source& src) {
  int64_t v = src.NextChar();
  std::basic_string<C> text;
  if (wantWide) {
    // A value from -128 to -1 is taken as a sign-extended 8-bit character and brought back to its
    // byte value: -23 becomes 233. Other values are used as they come.
    wchar_t wc = static_cast<wchar_t>(v < 0 && v >= -128 ? (v & 0xFF) : v);
    ToTarget(&wc, 1, text);
  } else {
    char c = static_cast<char>(v & 0xFF);
    ToTarget(&c, 1, text);
  }
  // If the conversion produces no text, a question mark takes the character's place.
  if (text.empty()) text.push_back(C('?'));
  PutPadded(w, s, text.data(), text.size());
}

int IntBits(SizeKind k) {
  switch (k) {
    case SzChar: return 8;
    case SzShort: return 16;
    // L also means 64 bits when it stands before an integer conversion.
    case SzInt64: case SzLongDouble: return 64;
    default: return 32;
  }
}

// Cuts the argument to the requested size first, then prints it as a long long, so one length
// modifier serves all sizes.
template <typename C> void FormatInt(Writer<C>& w, const Conversion& s, char type, Source& src) {
  bool isSigned = type == 'd' || type == 'i';
  int bits = IntBits(s.size);
  uint64_t raw = src.NextInt(bits, isSigned);
  std::string f = NumberFormat(s, "ll", type);
  std::string text;
  if (isSigned) {
    long long v;
    // The cast drops the upper bits and extends the sign again: %hhd with 300 keeps the low byte
    // and prints 44.
    switch (bits) {
      case 8: v = static_cast<signed char>(raw); break;
      case 16: v = static_cast<int16_t>(raw); break;
      case 32: v = static_cast<int32_t>(raw); break;
      default: v = static_cast<long long>(raw); break;
    }
    text = CFormat(f, v);
  } else {
    unsigned long long v;
    // Needed even for 32 bits, since a typed slot delivers 64: -1 with %x prints ffffffff and not
    // sixteen digits.
    switch (bits) {
      case 8: v = static_cast<uint8_t>(raw); break;
      case 16: v = static_cast<uint16_t>(raw); break;
      case 32: v = static_cast<uint32_t>(raw); break;
      default: v = raw; break;
    }
    text = CFormat(f, v);
  }
  w.PutAscii(text.data(), text.size());
}

template <typename C> void FormatDouble(Writer<C>& w, const Conversion& s, char type, Source& src) {
  double d = src.NextDouble(s.size == SzLongDouble);
  // NextDouble has already reduced a long double to a double, so the format carries no length
  // modifier.
  std::string text = CFormat(NumberFormat(s, "", type), d);
  w.PutAscii(text.data(), text.size());
}

template <typename C> void FormatPointer(Writer<C>& w, const Conversion& s0, Source& src) {
  const void* p = src.NextPointer();
  Conversion s = s0;
  // Replaces any precision in the format with two digits per pointer byte, which fills with
  // leading zeros: 0x1234 prints as 0000000000001234 with 8-byte pointers. Width and flags are
  // kept.
  s.precision = 2 * static_cast<int>(sizeof(void*));
  std::string text = CFormat(NumberFormat(s, "ll", 'X'), static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  w.PutAscii(text.data(), text.size());
}

// Cap on width and precision so that a stray argument cannot ask for gigabytes.
const int kMaxField = 1 << 20;

// Walks the format once, copying plain stretches and parsing each conversion in the order flags,
// width, precision, size, type. Arguments are drawn from src as they are met, so a conversion that
// skipped its argument would shift all later ones.
template <typename C> void Run(std::basic_string<C>& out, const C* fmt, Source& src) {
  const bool wideFormat = sizeof(C) != 1;
  Writer<C> w(out);
  if (!fmt) return;
  const C* p = fmt;
  while (*p) {
    if (*p != C('%')) {
      const C* q = p;
      while (*q && *q != C('%')) ++q;
      w.Put(p, static_cast<size_t>(q - p));
      p = q;
      continue;
    }
    const C* start = p++;
    // Only a directly following percent sign is an escape. In "%5%" the second one is read as an
    // unknown type, and the three characters are written out.
    if (*p == C('%')) {
      w.Put(C('%'));
      ++p;
      continue;
    }
    Conversion s;
    // Flags may come in any order and repeat. A 0 counts as a flag only before the width: in %010d
    // the first 0 sets zero filling and the width is 10.
    for (;; ++p) {
      if (*p == C('-')) s.left = true;
      else if (*p == C('+')) s.plus = true;
      else if (*p == C(' ')) s.space = true;
      else if (*p == C('#')) s.alt = true;
      else if (*p == C('0')) s.zero = true;
      else break;
    }
    if (*p == C('*')) {
      int v = src.NextStar();
      // A negative starred width means left alignment with its magnitude. INT_MIN, which a va_list
      // can deliver, has no positive int and becomes INT_MAX, to be capped below.
      if (v < 0) {
        s.left = true;
        v = v == INT_MIN ? INT_MAX : -v;
      }
      s.width = v;
      ++p;
    } else {
      while (*p >= C('0') && *p <= C('9')) {
        // Stops adding digits once the cap is reached, so the value stays below 10485760 and
        // cannot overflow; the remaining digits are still skipped.
        if (s.width < kMaxField) s.width = s.width * 10 + static_cast<int>(*p - C('0'));
        ++p;
      }
    }
    if (*p == C('.')) {
      ++p;
      // A point without digits means precision 0, as in "%.f".
      s.precision = 0;
      if (*p == C('*')) {
        int v = src.NextStar();
        // A negative starred precision counts as none given.
        s.precision = v < 0 ? -1 : v;
        ++p;
      } else {
        while (*p >= C('0') && *p <= C('9')) {
          if (s.precision < kMaxField) s.precision = s.precision * 10 + static_cast<int>(*p - C('0'));
          ++p;
        }
      }
    }
    if (s.width > kMaxField) s.width = kMaxField;
    if (s.precision > kMaxField) s.precision = kMaxField;
    // Size prefix.
    if (*p == C('h')) {
      ++p;
      if (*p == C('h')) {
        ++p;
        s.size = SzChar;
      } else {
        s.size = SzShort;
      }
    } else if (*p == C('l')) {
      ++p;
      if (*p == C('l')) {
        ++p;
        s.size = SzInt64;
      } else {
        s.size = SzInt32;
      }
    } else if (*p == C('w')) {
      ++p;
      s.size = SzWide;
    } else if (*p == C('L')) {
      ++p;
      s.size = SzLongDouble;
    } else if (*p == C('j') || *p == C('z') || *p == C('t')) {
      ++p;
      s.size = SzInt64;
    } else if (*p == C('I')) {
      ++p;
      // The second character is read only if the first matched, so the test never looks past the
      // terminator.
      if (p[0] == C('6') && p[1] == C('4')) {
        p += 2;
        s.size = SzInt64;
      } else if (p[0] == C('3') && p[1] == C('2')) {
        p += 2;
        s.size = SzInt32;
      } else {
        s.size = SzInt64;
      }
    }
    C type = *p;
    if (type == 0) {
      // Incomplete conversion at the end: written as it stands.
      w.Put(start, static_cast<size_t>(p - start));
      // Leaves the main loop, since p stands on the terminator.
      break;
    }
    // Steps past the type before the switch, so that the default case, writing from start up to p,
    // includes it.
    ++p;
    // 'h' means 8-bit and 'l'/'w' wide for texts and characters.
    bool shortSize = s.size == SzShort || s.size == SzChar;
    // A plain l was stored as SzInt32, so that value means wide here. The ll prefix sets neither
    // flag and leaves the format's own width in force.
    bool longSize = s.size == SzInt32 || s.size == SzWide;
    switch (type) {
      case C('d'): case C('i'): case C('u'): case C('o'): case C('x'): case C('X'):
        if (s.size == SzWide) s.size = SzInt32;
        FormatInt(w, s, static_cast<char>(type), src);
        break;
      case C('e'): case C('E'): case C('f'): case C('F'): case C('g'): case C('G'): case C('a'): case C('A'):
        FormatDouble(w, s, static_cast<char>(type), src);
        break;
      case C('s'): case C('S'): case C('c'): case C('C'): {
        bool upper = type == C('S') || type == C('C');
        // An h prefix is tested first, then l or w, then the letter's case. With a va_list this
        // also fixes the pointer type that is read, so a wrong result here would misread the text.
        bool wide = shortSize ? false : longSize ? true : (upper ? !wideFormat : wideFormat);
        Conversion t = s;
        if (type == C('s') || type == C('S')) FormatText(w, t, wide, src);
        else FormatChar(w, t, wide, src);
        break;
      }
      case C('p'):
        FormatPointer(w, s, src);
        break;
      case C('n'):
        // Taking the argument keeps the following conversions matched to theirs; the same holds
        // for %Z below.
        src.NextPointer();  // refused: nothing is written through the pointer
        break;
      case C('Z'):
        src.NextPointer();  // counted-string structures are not supported
        break;
      default:
        // Unknown conversion: written as it stands.
        w.Put(start, static_cast<size_t>(p - start));
        break;
    }
  }
}

template <typename C> void Store(CStringT<C>& s, bool append, const std::basic_string<C>& text) {
  // The target is emptied only after the whole text has been built elsewhere, so an argument may
  // point into the target's own buffer, as when a string is formatted into itself.
  if (!append) s.Empty();
  s.Append(text.data(), static_cast<int>(text.size()));
}

// FormatMessage inserts: %1..%99, optionally followed by !printf-format!.
template <typename C> void RunMessage(std::basic_string<C>& out, const C* fmt, const ZkFormatArg* args, int n) {
  if (!fmt) return;
  for (const C* p = fmt; *p;) {
    if (*p != C('%')) {
      out.push_back(*p++);
      continue;
    }
    ++p;
    C c = *p;
    // A lone percent sign at the end is dropped.
    if (c == 0) break;
    if (c >= C('1') && c <= C('9')) {
      int index = static_cast<int>(c - C('0'));
      ++p;
      // At most two digits form the index: %123 is insert 12 followed by a plain 3.
      if (*p >= C('0') && *p <= C('9')) index = index * 10 + static_cast<int>(*p++ - C('0'));
      std::basic_string<C> conv(1, C('%'));
      if (*p == C('!')) {
        const C* q = p + 1;
        while (*q && *q != C('!')) ++q;
        if (*q == C('!')) {
          // Puts the text between the exclamation marks behind a percent sign: %1!05d! runs as
          // "%05d".
          conv.append(p + 1, static_cast<size_t>(q - p - 1));
          p = q + 1;
        } else {
          // Without a closing mark the insert is printed as %s, and p stays on the '!', which is
          // then copied as plain text.
          conv.push_back(C('s'));
        }
      } else {
        conv.push_back(C('s'));
      }
      // Each insert gets a fresh source at its own index, so inserts can repeat and come in any
      // order. A star draws from the same place: %1!*d! takes its width from argument 1 and its
      // value from argument 2.
      SlotSource src(args, n, index - 1);
      Run(out, conv.c_str(), src);
      continue;
    }
    ++p;
    switch (c) {
      // %0 ends the message at once; the rest of the format is ignored.
      case C('0'): return;
      case C('n'): out.push_back(C('\r')); out.push_back(C('\n')); break;
      case C('r'): out.push_back(C('\r')); break;
      case C('t'): out.push_back(C('\t')); break;
      default: out.push_back(c); break;  // %% %. %! %space and others: the character
    }
  }
}

}  // namespace

template <typename T> void CStringT<T>::FormatArgs(bool append, PCXSTR pszFormat, const ZkFormatArg* args, int n) {
  std::basic_string<T> text;
  SlotSource src(args, n);
  Run(text, pszFormat, src);
  Store(*this, append, text);
}

template <typename T> void CStringT<T>::FormatV(PCXSTR pszFormat, va_list args) {
  std::basic_string<T> text;
  VaSource src(args);
  Run(text, pszFormat, src);
  Store(*this, false, text);
}

template <typename T> void CStringT<T>::AppendFormatV(PCXSTR pszFormat, va_list args) {
  std::basic_string<T> text;
  VaSource src(args);
  Run(text, pszFormat, src);
  Store(*this, true, text);
}

template <typename T> void CStringT<T>::FormatMessageArgs(PCXSTR pszFormat, const ZkFormatArg* args, int n) {
  std::basic_string<T> text;
  RunMessage(text, pszFormat, args, n);
  Store(*this, false, text);
}

// The member bodies are defined in this source file, so these lines emit them for both character
// types. A new formatting member defined here needs its own pair, or callers in other files will
// not link.
template void CStringT<wchar_t>::FormatArgs(bool, const wchar_t*, const ZkFormatArg*, int);
template void CStringT<wchar_t>::FormatV(const wchar_t*, va_list);
template void CStringT<wchar_t>::AppendFormatV(const wchar_t*, va_list);
template void CStringT<wchar_t>::FormatMessageArgs(const wchar_t*, const ZkFormatArg*, int);
template void CStringT<char>::FormatArgs(bool, const char*, const ZkFormatArg*, int);
template void CStringT<char>::FormatV(const char*, va_list);
template void CStringT<char>::AppendFormatV(const char*, va_list);
template void CStringT<char>::FormatMessageArgs(const char*, const ZkFormatArg*, int);
