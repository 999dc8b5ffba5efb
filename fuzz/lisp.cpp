// The Lisp translator: any text (taken as UTF-8) is parsed and rewritten in
// time and memory linear in its length; translating the same text twice
// gives the same script (the token case list only grows).
#include <zkwin.h>

#include <string>

#include "LispTranslator.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring w = ZkFromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  const CString text(w.c_str(), (int)w.size());
  std::vector<LispNode> forms;
  const CString first = ConvertLispToScript(text, &forms);
  ZK_FUZZ_EXPECT(ConvertLispToScript(text) == first);
  // The parser alone on the raw text (tabs and line breaks kept).
  CString rest = text;
  LispNode node;
  ParseLispForm(rest, node);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back("(setq a 1 b 2)\n(setq p1 (getpoint \"Pick\"))\n(command \"line\" p1 p2 p3 \"c\")\n");
  seeds.push_back("(defun c:x () (setq a 1 ;note\nb 2) (if (> a b) (setq c 1) (setq c 2)) (princ))\n");
  seeds.push_back("(* (+ a b) c) (nth 1 p) (if t 1 2) (foo x) (list a b c) (setq s nil)");
  seeds.push_back(") (a (b \"x y\" (c");
}
