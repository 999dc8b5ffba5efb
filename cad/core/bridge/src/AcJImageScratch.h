#pragma once
// A database read only to be turned into images and deleted afterwards:
// the converter may mark what it walks without a transaction to take the
// marks back (nobody sees them), which costs a good part of a large read.
class AcDbDatabase;

// Marks the database as scratch for the lifetime of the object (one thread).
class CAcJImageScratch {
 public:
  explicit CAcJImageScratch(AcDbDatabase* db);
  ~CAcJImageScratch();
  CAcJImageScratch(const CAcJImageScratch&) = delete;
  CAcJImageScratch& operator=(const CAcJImageScratch&) = delete;
  static bool IsScratch(const AcDbDatabase* db);

 private:
  AcDbDatabase* m_pBefore;
};
