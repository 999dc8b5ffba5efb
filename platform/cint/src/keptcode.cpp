// Leaves out of the code generator what an earlier process already keeps.
#include "keptcode.h"

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/Attr.h>
#include <clang/AST/Decl.h>
#include <clang/AST/DeclCXX.h>
#include <clang/Frontend/FrontendPluginRegistry.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace cint_engine {
namespace {

// While an interpreter's input is parsed with its code kept, the functions
// it defines that other code only calls (neither inline nor templates, seen
// outside the input) are parsed and checked but get no code: their code
// comes kept from an earlier process. Generating it was most of a fresh
// process's start. Named by AST, as the parse may run on another thread.
std::mutex g_codeKeptLock;
std::set<const clang::ASTContext*> g_codeKept;

}  // namespace

void setCodeKept(const clang::ASTContext* ctx, bool on) {
  std::lock_guard<std::mutex> lock(g_codeKeptLock);
  if (on) g_codeKept.insert(ctx);
  else g_codeKept.erase(ctx);
}

bool codeKept(const clang::ASTContext* ctx) {
  std::lock_guard<std::mutex> lock(g_codeKeptLock);
  return g_codeKept.count(ctx) != 0;
}

namespace {

class CodeKeptConsumer : public clang::ASTConsumer {
 public:
  bool HandleTopLevelDecl(clang::DeclGroupRef group) override {
    if (!group.isNull() && codeKept(&(*group.begin())->getASTContext()))
      for (clang::Decl* d : group) leaveOut(d);
    return true;
  }

 private:
  static void leaveOut(clang::Decl* d) {
    if (auto* ns = llvm::dyn_cast<clang::NamespaceDecl>(d)) {
      for (clang::Decl* in : ns->decls()) leaveOut(in);
      return;
    }
    if (auto* ls = llvm::dyn_cast<clang::LinkageSpecDecl>(d)) {
      for (clang::Decl* in : ls->decls()) leaveOut(in);
      return;
    }
    auto* fd = llvm::dyn_cast<clang::FunctionDecl>(d);
    if (!fd || !fd->doesThisDeclarationHaveABody() || fd->isInlined() || fd->isConstexpr() ||
        fd->isTemplated() || fd->isDependentContext() || fd->isDefaulted() || fd->isDeleted() ||
        !fd->isExternallyVisible() || fd->isMultiVersion() || fd->hasAttr<clang::AlwaysInlineAttr>())
      return;
    // As clang leaves a skipped body: still a definition, with no code.
    fd->setHasSkippedBody(true);
    fd->setBody(nullptr);
  }
};

// Clang puts a registered action's consumer before the code generator of
// every compiler of this library's.
class CodeKeptAction : public clang::PluginASTAction {
 protected:
  std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance&, llvm::StringRef) override {
    return std::make_unique<CodeKeptConsumer>();
  }
  bool ParseArgs(const clang::CompilerInstance&, const std::vector<std::string>&) override { return true; }
  ActionType getActionType() override { return AddBeforeMainAction; }
};
clang::FrontendPluginRegistry::Add<CodeKeptAction> g_codeKeptAction("cint-code-kept", "leaves out code kept elsewhere");

}  // namespace
}  // namespace cint_engine
