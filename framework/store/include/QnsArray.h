#pragma once
#include <string>
// The script store's catalogue: one package (QnsItem), a list of packages
// (QnsArray) with the remote and local store lists, version texts, the store
// folders and the store actions.
#include <afx.h>

#include "CorvasetExport.h"

class BillRecord;

class CORVASET_API QnsItem {
 public:
  CString m_sID;
  CString m_sName;
  CString m_sVersion;  // "year-month-day hour:minute"
  CStringArray m_aFiles;

  QnsItem();
  QnsItem(CString id, CString name, CString version);
  QnsItem(const QnsItem& other);
  QnsItem& operator=(const QnsItem& other);
  virtual ~QnsItem();

  void Reset();
  // "id|name|version|file?file"; a fifth field, when present, is the
  // package's SHA-256 (hex), never written back.
  void SetString(CString line);
  CString GetString() const;
  // The version with blanks and ':' as '-', for file and folder names.
  CString GetValidPathVer() const;
  bool operator==(const QnsItem& other) const;
  bool operator!=(const QnsItem& other) const { return !(*this == other); }
  int ESerialize(CArchive& ar);

  CString m_sSha256;  // from the remote list only; empty: not checked
};

class CORVASET_API QnsArray : public CArray<QnsItem, QnsItem&> {
 public:
  CString m_sName;

  QnsArray();
  QnsArray(const QnsArray& other);
  explicit QnsArray(const CStringArray& ids);
  QnsArray& operator=(const QnsArray& other);
  virtual ~QnsArray();
  bool operator==(const QnsArray& other) const;
  bool operator!=(const QnsArray& other) const { return !(*this == other); }

  void Reset();
  int Find(CString id) const;
  CString GetIDByName(CString name) const;
  CString GetNameByID(CString id) const;
  CString GetVerByID(CString id) const;
  bool GetIDByName(CString name, CString& id) const;
  bool GetNameByID(CString id, CString& name) const;
  bool GetVerByID(CString id, CString& version) const;
  // kind 0 names, 1 ids, 2 versions; true when the list is not empty.
  bool GetDataList(CStringArray& list, int kind) const;
  void DelItemByName(CString name);
  bool SetIDByName(CString name, CString id, int all);
  void SetStringArray(const CStringArray& lines);
  void GetStringArray(CStringArray& lines) const;
  int SaveFile(CString path);
  int LoadFile(CString path);
  int ESerialize(CArchive& ar);

  // The store server's address (setting [SETTING] QNSTOREURL of the base
  // settings file, https when no scheme is given); empty when none is set.
  static CString GetStoreBase();
  static void SetStoreBase(CString url);
  // A store is a web site or a folder (a file: address; a folder's path is
  // taken as its file: address). The folder of a file: store, with a
  // trailing '/', empty for any other address.
  static CString GetStoreFolder(CString base);
  // A static store (a folder, or a site that serves /qnstore/index.html) has
  // no server code: its page is /qnstore/index.html and the package of key K
  // is /qnstore/packages/K.zip; a dynamic one answers /qnstore/index.php and
  // /qnstore/qndown.php?key=K&downmode=1.
  static bool IsStaticStore(CString base);
  // The store page the dialog opens (with its "#myqn" anchor); empty
  // without a store address.
  static CString GetStorePage(CString base);
  // Where the package of a key is fetched from.
  static CString GetPackageRequest(CString base, CString key);
  static void GetWebQnsList(QnsArray& list);
  // As above; false, with why in words for the user, when the store cannot
  // be reached or has no list.
  static bool GetWebQnsList(QnsArray& list, CString& why);
  static void GetLocalQnsList(QnsArray& list);
  static void SetLocalQnsList(const QnsArray& list);
  static double VersionDouble(CString version);
  static CString VersionString(double version);
  static bool NeedUpdate(CString a, CString b);
  // Negative, 0 or positive as a is older, equal or newer than b; compared as
  // whole numbers (year, month, day, hour, minute).
  static int CompareVersion(CString a, CString b);

  static CString GetQnsHistory();
  static CString GetQnsHistorySetup();
  static CString GetQnsDownLoad();
  static CString GetQnsCache();
  static CString GetQnsListFile();

  // Store actions: "open" (or empty), "down", "update", "uninstall", any
  // other text saves the package where the user chooses.
  static bool DownQnStore(CString key, CString file, CString& url, CString mode);
  // True while a store action runs (a second one is refused).
  static bool IsStoreBusy();
  static int CopyBackupFile(CString name, CString source, CString target, CString backup, int mode);
  static int CopyBackupFile(CStringArray& failed, CStringArray& copied, CString source, CString target,
                            CString backup, int mode, CString pattern);
  static void GetUrlParam(CString url, BillRecord& record);
  // A text as a query value: UTF-8, every byte but letters, digits and
  // "-_.~" percent-encoded.
  static CString EncodeQueryValue(CString text);
  // The remote list's bytes as text: GBK as the server publishes it, UTF-8
  // when the answer says so (its type's charset or a byte-order mark) or
  // when the bytes are not GBK but are UTF-8.
  static CString DecodeListText(const std::string& bytes, const std::string& contentType);
};
