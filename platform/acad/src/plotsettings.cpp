// The plot settings validator: device names from the profile, style tables
// from the plot-style folder.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "acedads.h"
#include "adscodes.h"
#include "dbimpl.h"
#include "dbplotsetval.h"
#include "zkwin.h"

namespace {

// Fills the caller's lists of plot devices and plot style sheets, the former from a
// semicolon-separated profile value, the latter by scanning one folder. The names live in the
// validator's m_devices and m_styles, and the caller's arrays receive pointers into those strings.
// A list therefore holds until the same method runs again on that validator, which the host
// function shares among its callers.
std::wstring profileValue(const wchar_t* name) {
    std::vector<wchar_t> buf(8192);
    if (acedGetEnv(name, buf.data(), buf.size()) != RTNORM) return L"";
    return buf.data();
}

std::wstring trimmed(std::wstring s) {
    while (!s.empty() && std::iswspace(s.front())) s.erase(0, 1);
    while (!s.empty() && std::iswspace(s.back())) s.pop_back();
    return s;
}

std::wstring lower(std::wstring s) {
    for (auto& c : s) c = std::towlower(c);
    return s;
}

// Without a profile entry the folder sits beside the executable: /opt/app/zk gives /opt/app/Plot
// Styles. An empty result means no folder is known.
std::string styleFolder() {
    std::wstring dir = trimmed(profileValue(L"PrinterStyleSheetDir"));
    if (!dir.empty()) return zkPathToNative(dir.c_str());
    char buf[4096];
    // readlink writes no terminating zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    std::string exe = buf;
    return exe.substr(0, exe.rfind('/') + 1) + "Plot Styles";
}

}  // namespace

Acad::ErrorStatus AcDbPlotSettingsValidator::plotDeviceList(AcArray<const ACHAR*>& deviceList) {
    m_devices.clear();
    m_devices.push_back(L"None");
    const std::wstring list = profileValue(L"ZkPlotDevices");
    size_t start = 0;
    // An empty value still makes one pass, whose empty name is dropped. "A; B;;A" yields None, A,
    // B.
    while (start <= list.size()) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        const std::wstring name = trimmed(list.substr(start, end - start));
        if (!name.empty() && std::find(m_devices.begin(), m_devices.end(), name) == m_devices.end())
            m_devices.push_back(name);
        start = end + 1;
    }
    deviceList.setLogicalLength(0);
    // Pointers are taken once m_devices is complete, since growing the vector could move the
    // strings.
    for (const auto& d : m_devices) deviceList.append(d.c_str());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettingsValidator::plotStyleSheetList(AcArray<const ACHAR*>& styleList, const AcDbPlotSettings*) {
    m_styles.clear();
    const std::string folder = styleFolder();
    if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::wstring name = ZkFromNative(e->d_name);
            // At least one character must precede the four of the extension; this also keeps
            // size() - 4 from wrapping on short names such as "..".
            if (name.size() < 5) continue;
            const std::wstring ext = lower(name.substr(name.size() - 4));
            if (ext == L".ctb" || ext == L".stb") m_styles.push_back(name);
        }
        closedir(dir);
    }
    std::sort(m_styles.begin(), m_styles.end(),
              [](const std::wstring& a, const std::wstring& b) { return lower(a) < lower(b); });
    styleList.setLogicalLength(0);
    for (const auto& s : m_styles) styleList.append(s.c_str());
    return Acad::eOk;
}

AcDbPlotSettingsValidator* acdbHostPlotSettingsValidator() {
    static AcDbPlotSettingsValidator validator;
    return &validator;
}
