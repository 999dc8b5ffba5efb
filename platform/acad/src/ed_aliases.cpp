// Command aliases: the lines "ALIAS,*COMMAND" of the "acad.pgp" found on the
// support path, read when first asked and again when "RE-INIT" carries 16.
#include <cwctype>
#include <fstream>
#include <sstream>
#include <iterator>
#include <map>
#include <string>
#include "acedads.h"
#include "adscodes.h"
#include "edimpl.h"
#include "winnls.h"
#include "zkwin.h"

namespace {

// Alias lookups go through one process-wide table, which the first query fills and each reload
// empties and refills. A line of the file is widened, split into alias and command, and stored
// under the upper-cased alias, so a typed name is folded the same way before the search. If the
// file can't be found or read, the table stays empty and lookups return an empty string.
struct AliasTable {
    bool loaded = false;
    std::map<std::wstring, std::wstring> byAlias;   // upper-case alias -> command
};
AliasTable& table() {
    static AliasTable t;
    return t;
}

std::wstring trimmed(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a])) ++a;
    while (b > a && std::iswspace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::wstring upperOf(std::wstring s) {
    for (auto& c : s) c = (wchar_t)std::towupper(c);
    return s;
}

std::wstring widen(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    // The first call only measures. With an explicit byte count no terminator is included, so n is
    // the exact string length.
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), &w[0], n);
    return w;
}

}  // namespace

bool zkEdParseAliasLine(const std::wstring& line, std::wstring& alias, std::wstring& command) {
    // A semicolon anywhere drops the whole line, even after a complete definition.
    if (line.find(L';') != std::wstring::npos) return false;
    size_t star = line.find(L'*');
    size_t comma = line.find(L',');
    if (star == std::wstring::npos || comma == std::wstring::npos || comma == 0) return false;
    if (line.find(L',', comma + 1) != std::wstring::npos) return false;
    // "L, *LINE" has its comma at 1 and star at 3, giving "L" and "LINE".
    alias = trimmed(line.substr(0, comma));
    command = trimmed(line.substr(star + 1));
    return !alias.empty() && !command.empty();
}

void zkEdReloadAliases() {
    AliasTable& t = table();
    // Set before the search, so a failed read isn't retried on every lookup.
    t.loaded = true;
    t.byAlias.clear();
    ACHAR found[4096] = {0};
    if (acedFindFile(L"acad.pgp", found, sizeof found / sizeof found[0]) != RTNORM) return;
    std::string bytes, line;
    if (!ZkReadNativeFile(ZkNativePath(std::wstring(found)), bytes, (size_t)1 << 24)) return;
    std::istringstream in(bytes);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::wstring alias, command;
        if (!zkEdParseAliasLine(widen(line), alias, command)) continue;
        // The first definition of an alias is the one that holds.
        t.byAlias.emplace(upperOf(alias), command);
    }
}

std::wstring zkEdAliasCommand(const std::wstring& typed) {
    AliasTable& t = table();
    if (!t.loaded) zkEdReloadAliases();
    auto it = t.byAlias.find(upperOf(typed));
    // Empty can only mean "no such alias", since the parser rejects empty commands.
    return it == t.byAlias.end() ? std::wstring() : it->second;
}
