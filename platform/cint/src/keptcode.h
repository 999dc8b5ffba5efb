// Inputs parsed with their code kept from an earlier process (keptcode.cpp).
#pragma once

namespace clang {
class ASTContext;
}

namespace cint_engine {

// While on for a compiler's AST, the functions its input defines that other
// code only calls are checked but get no code.
void setCodeKept(const clang::ASTContext* ctx, bool on);
bool codeKept(const clang::ASTContext* ctx);

}  // namespace cint_engine
