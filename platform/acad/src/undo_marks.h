#pragma once
// UNDO's groups on a database's transaction machinery (transactions.cpp): a
// begin mark, its end (the group becomes one step) and going back one step
// or to an open mark (1 when something went back), and forward again over
// the steps U took back since the last change (1 when one came back); the
// last step taken away when it recorded nothing (true when it was).
class AcDbDatabase;
bool zkUndoBegin(AcDbDatabase* db);
bool zkUndoEnd(AcDbDatabase* db);
bool zkUndoDropEmpty(AcDbDatabase* db);
int zkUndoBack(AcDbDatabase* db);
int zkRedoForward(AcDbDatabase* db);
