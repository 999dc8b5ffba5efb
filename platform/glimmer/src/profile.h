#pragma once
// Settings-file access for LoadAllData/SaveAllData.
#include <afx.h>

namespace glimmer {
CString ProfileRead(const CString& section, const CString& key, const CString& def, const CString& file);

// Keys of one section gathered and written in one rewrite of the file, as
// the same writes one by one would leave it.
class ProfileBatch {
 public:
  ProfileBatch(const CString& section, const CString& file);
  ~ProfileBatch();
  ProfileBatch(const ProfileBatch&) = delete;
  ProfileBatch& operator=(const ProfileBatch&) = delete;
  void Write(const CString& key, const CString& value);
  void Delete(const CString& key);
  int Commit();  // 1 when the file holds them all

 private:
  struct Entries;
  CString m_section, m_file;
  Entries* m_entries;
};
}  // namespace glimmer
