#pragma once
// A short system variable set for a scope (e.g. FILEDIA 0, so file prompts
// read the host's input) and given back its value at the end.
#include "acedads.h"

class ShortSysVarScope {
 public:
  ShortSysVarScope(const wchar_t* name, short value) : name_(name) {
    acedGetVar(name_, &keep_);
    resbuf set{};
    set.restype = RTSHORT;
    set.resval.rint = value;
    acedSetVar(name_, &set);
  }
  ~ShortSysVarScope() { acedSetVar(name_, &keep_); }
  ShortSysVarScope(const ShortSysVarScope&) = delete;
  ShortSysVarScope& operator=(const ShortSysVarScope&) = delete;

 private:
  const wchar_t* name_;
  resbuf keep_{};
};
