#pragma once
// The desktop's menu entries and file types (freedesktop.org's desktop
// entries, shared MIME info and mimeapps.list), written under the user's XDG
// data and config folders: the place of Windows' shortcuts and of the file
// associations under HKEY_CLASSES_ROOT. Each call also refreshes the
// desktop's caches (update-mime-database, update-desktop-database) when
// those programs are there.
#include <string>
#include <vector>
#include "win_export.h"
#include "wintypes.h"

struct ZkDesktopEntry {
  std::string id;                      // file name without ".desktop": "zarnek-ostrevin"
  std::wstring name;
  std::wstring comment;
  std::string program;                 // native path of the program
  std::vector<std::string> arguments;  // before the file ("%f" is added when mimeTypes is not empty)
  std::vector<std::string> environment;  // "NAME=value" the program starts with (through env)
  std::string iconFile;                // PNG (48 × 48) copied into the user's icon theme; "" for none
  std::string iconName;                // theme icon used when iconFile is missing
  std::vector<std::string> mimeTypes;  // the types it opens
  std::string categories;              // "Graphics;Engineering;"
  bool hidden = false;                 // an opener only, not shown in the menus
};

struct ZkDesktopFileType {
  std::string mimeType;                // "application/x-zarnek-script"
  std::wstring comment;
  std::vector<std::string> patterns;   // "*.qnf" (matched without case)
  std::string iconFile;                // PNG (48 × 48); "" for none
};

// Writes (or rewrites) a desktop entry. FALSE when a file could not be written.
WIN_API BOOL ZkDesktopAddEntry(const ZkDesktopEntry& entry);
// Removes an entry written by ZkDesktopAddEntry, its icon and every default
// that names it. Removing one that is not there succeeds.
WIN_API BOOL ZkDesktopRemoveEntry(const std::string& id);
// Defines a file type and makes the entry `openWithId` its default opener.
WIN_API BOOL ZkDesktopAddFileType(const ZkDesktopFileType& type, const std::string& openWithId);
// Removes a file type defined by ZkDesktopAddFileType and its default.
WIN_API BOOL ZkDesktopRemoveFileType(const std::string& mimeType);
// Makes an entry the default opener of a type the desktop already knows
// (image/vnd.dwg …); ZkDesktopRemoveEntry takes the default away again.
WIN_API BOOL ZkDesktopSetDefaultOpener(const std::string& mimeType, const std::string& id);
