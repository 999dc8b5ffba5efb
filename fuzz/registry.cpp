// The registry store: the bytes are a user root's file in a private store.
// What loads is walked through the registry calls; a value is set (so the
// root is written back whole, and text data must come back as it went in);
// the walk after the save must equal the first but for that value.
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>
#include <zkwin.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "harness.h"

namespace {

struct Node {
  FILETIME time{};
  std::vector<std::tuple<std::wstring, DWORD, std::string>> values;
  std::vector<std::pair<std::wstring, Node>> keys;
  bool operator==(const Node& o) const {
    return time.dwLowDateTime == o.time.dwLowDateTime && time.dwHighDateTime == o.time.dwHighDateTime &&
           values == o.values && keys == o.keys;
  }
};

// A private folder standing in for the store, removed with the object.
class Store {
 public:
  Store() {
    const char* dir = getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir == '/' ? dir : "/tmp") + "/zkfuzz-reg-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) std::abort();
    m_dir = buf.data();
    setenv("ZK_REGISTRY_DIR", m_dir.c_str(), 1);
  }
  ~Store() {
    for (const char* f : {"HKEY_CURRENT_USER.zreg", ".lock"}) unlink((m_dir + "/" + f).c_str());
    rmdir(m_dir.c_str());
  }
  void put(const std::string& bytes) {
    std::ofstream out(m_dir + "/HKEY_CURRENT_USER.zreg", std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
  }

 private:
  std::string m_dir;
};

// Walks a key; false when a call fails.
bool Walk(HKEY key, Node& out, int depth) {
  DWORD subKeys = 0, maxKey = 0, values = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr, &values, &maxName, &maxData,
                       nullptr, &out.time) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0; i < values; i++) {
    std::vector<wchar_t> name(maxName + 1);
    std::string data(maxData, '\0');
    DWORD cch = (DWORD)name.size(), cb = maxData, type = 0;
    if (RegEnumValueW(key, i, name.data(), &cch, nullptr, &type,
                      reinterpret_cast<BYTE*>(data.empty() ? nullptr : &data[0]), &cb) != ERROR_SUCCESS)
      return false;
    data.resize(cb);
    out.values.emplace_back(std::wstring(name.data(), cch), type, data);
  }
  for (DWORD i = 0; i < subKeys; i++) {
    std::vector<wchar_t> name(maxKey + 1);
    DWORD cch = (DWORD)name.size();
    if (RegEnumKeyExW(key, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
    out.keys.emplace_back(std::wstring(name.data(), cch), Node());
    bool ok = depth < 600 && Walk(sub, out.keys.back().second, depth + 1);
    RegCloseKey(sub);
    if (!ok) return false;
  }
  return true;
}

std::string FirstData(const Node& n) {
  if (!n.values.empty()) return std::get<2>(n.values.front());
  for (const auto& k : n.keys) {
    std::string d = FirstData(k.second);
    if (!d.empty()) return d;
  }
  return std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every call reads the whole root, so a walk costs calls times bytes.
  if (size > 1 << 13) return 0;
  Store store;
  store.put(std::string(reinterpret_cast<const char*>(data), size));
  DWORD keys = 0;
  if (RegQueryInfoKeyW(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return 0;  // refused as a whole
  // What the store accepted, its calls must reach: every key opens by name.
  Node first;
  ZK_FUZZ_EXPECT(Walk(HKEY_CURRENT_USER, first, 0));
  // The first value's bytes set again as text (whole units, whatever they
  // hold) must read back unchanged.
  std::string text = FirstData(first);
  text.resize(text.size() / sizeof(wchar_t) * sizeof(wchar_t));
  const wchar_t* name = L"zkfuzz-probe";
  ZK_FUZZ_EXPECT(RegSetValueExW(HKEY_CURRENT_USER, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                (DWORD)text.size()) == ERROR_SUCCESS);
  std::string back(text.size() + 8, '\0');
  DWORD cb = (DWORD)back.size(), type = 0;
  ZK_FUZZ_EXPECT(RegQueryValueExW(HKEY_CURRENT_USER, name, nullptr, &type, reinterpret_cast<BYTE*>(&back[0]), &cb) ==
                 ERROR_SUCCESS);
  back.resize(cb);
  ZK_FUZZ_EXPECT(type == REG_SZ && back == text);
  Node second;
  ZK_FUZZ_EXPECT(Walk(HKEY_CURRENT_USER, second, 0));
  // Apart from the probe, the root written back holds what was read.
  for (Node* n : {&first, &second}) {
    auto& v = n->values;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const auto& x) { return ZkCompareNoCase(std::get<0>(x), name) == 0; }),
            v.end());
  }
  second.time = first.time;
  ZK_FUZZ_EXPECT(second == first);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  Store store;
  HKEY k = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zarnek\\标高", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  const wchar_t text[] = L"C:\\a b\\c.qnf";
  RegSetValueExW(k, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  DWORD n = 3;
  RegSetValueExW(k, L"@Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  const wchar_t multi[] = L"a\0b c\0";
  RegSetValueExW(k, L"List 2", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
  RegCloseKey(k);
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Other%", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  RegSetValueExW(k, L"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
  RegCloseKey(k);
  const char* dir = getenv("ZK_REGISTRY_DIR");
  std::ifstream in(std::string(dir) + "/HKEY_CURRENT_USER.zreg", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  seeds.push_back(s.str());
}
