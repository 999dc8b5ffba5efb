// Machine code of what every interpreter compiles at its start, kept from
// one process to the next (objcache.cpp).
#pragma once

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringRef.h>

#include <string>

namespace llvm {
class Module;
class TargetMachine;
}  // namespace llvm

namespace cint_engine::objcache {

// The folder of kept objects; "" when none is safe (or none is wanted).
std::string folder();
std::string hex(llvm::StringRef bytes);
// The code generator: this library of LLVM and the target.
std::string generator(llvm::TargetMachine& tm);
std::string keyOf(const llvm::Module& m, llvm::TargetMachine& tm, int level);
// The kept object of a key, when there is a sound one.
bool load(const std::string& dir, const std::string& key, llvm::SmallVector<char, 0>& out);
void store(const std::string& dir, const std::string& key, const llvm::SmallVector<char, 0>& obj);

}  // namespace cint_engine::objcache
