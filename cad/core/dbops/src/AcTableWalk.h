#pragma once
// Walks the live records of a symbol table in table order.
#include "AcEntAddImpl.h"
#include "dbsymtb.h"

namespace tablewalk {
// Opens db's table of that kind (null: the working database) in tableMode and
// each record in mode; records that do not open are passed over. visit
// answers false when it closed the record itself. false when the table does
// not open.
template <class Table, class Record, class Visit>
bool eachRecord(AcDbDatabase* db, AcDb::OpenMode tableMode, AcDb::OpenMode mode, Visit visit) {
  db = entadd::orWorking(db);
  Table* table = nullptr;
  if (!db || db->getSymbolTable(table, tableMode) != Acad::eOk) return false;
  AcDbSymbolTableIterator* it = nullptr;
  if (table->AcDbSymbolTable::newIterator(it, true, true) == Acad::eOk) {
    for (; !it->done(); it->step()) {
      AcDbSymbolTableRecord* rec = nullptr;
      if (it->getRecord(rec, mode) != Acad::eOk) continue;
      Record* typed = Record::cast(rec);
      if (!typed || visit(typed)) rec->close();
    }
    delete it;
  }
  table->close();
  return true;
}
}  // namespace tablewalk
