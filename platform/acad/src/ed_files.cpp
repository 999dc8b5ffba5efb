// The host's drawing-file commands (QSAVE, SAVEAS, OPEN, NEW, CLOSE, CLOSEALL), the
// save question a drawing's window asks before it closes, and WIPEOUT's
// frames option.
#include "rxmfcapi.h"   // the window layer first: the ADS headers define X, Y and Z
#include <afxdlgs.h>
#include "dbdict.h"
#include "dbimpl.h"
#include "dbwipe.h"
#include "edimpl.h"

#include <sys/stat.h>

namespace {

// Carries out the file commands on the current drawing and the document manager, asking for names
// in a dialog or at the command line as FILEDIA says. Every save ends in SaveTo, which gives the
// drawing its new name only once the file is written. CLOSE and CLOSEALL go through
// zkEdCloseDrawing, which may save first and reports whether the drawing may go. acedGetFileD
// offers programs the same two ways of asking. The commands exist only after
// zkEdRegisterFileCommands has run.
const wchar_t kFilter[] = L"Drawing (*.dxf;*.dwg)|*.dxf;*.dwg|All files (*.*)|*.*||";

// A name with a folder in it counts as a real file: "Drawing1.dxf" has none, so QuickSave asks for
// a name, while "C:\work\a.dxf" is saved straight away.
bool Titled(AcApDocument* doc) {
    std::wstring f = doc->fileName();
    return f.find_last_of(L"/\\") != std::wstring::npos;
}

bool FileDialogs() {
    // If the variable can't be read, the command line is used.
    resbuf r;
    return acedGetVar(L"FILEDIA", &r) == RTNORM && r.resval.rint != 0;
}

// A file name asked for: through the file dialog (FILEDIA 1) or on the
// command line; empty when the user cancels.
std::wstring AskFile(bool open, const std::wstring& proposed) {
    if (FileDialogs()) {
        CFileDialog dialog(open ? TRUE : FALSE, L"dxf", proposed.c_str(),
                           open ? OFN_FILEMUSTEXIST | OFN_HIDEREADONLY : OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kFilter,
                           acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return std::wstring();
        return std::wstring(dialog.GetPathName().GetString());
    }
    ACHAR buf[4096] = {};
    // The 1 lets the answer hold blanks, which file names may have; only Enter ends it.
    if (acedGetString(1, open ? L"\nDrawing to open: " : L"\nSave drawing as: ", buf, 4096) != RTNORM) return std::wstring();
    return buf;
}

bool SaveTo(AcApDocument* doc, const std::wstring& file) {
    if (!doc->database() || file.empty()) return false;
    if (doc->database()->saveAs(file.c_str()) != Acad::eOk) {
        acutPrintf(L"\nUnable to save %ls.", file.c_str());
        zkEdFail(L"Unable to save " + file + L".");
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the drawing under its old
    // name.
    doc->setFileName(file);
    return true;
}

// False also when the user cancels, which lets zkEdCloseDrawing keep the drawing open.
bool SaveAs(AcApDocument* doc) {
    std::wstring file = AskFile(false, doc->docTitle());
    return !file.empty() && SaveTo(doc, file);
}

bool QuickSave(AcApDocument* doc) { return Titled(doc) ? SaveTo(doc, doc->fileName()) : SaveAs(doc); }

void QSaveCommand() {
    if (AcApDocument* doc = curDoc()) QuickSave(doc);
}
void SaveAsCommand() {
    if (AcApDocument* doc = curDoc()) SaveAs(doc);
}
void OpenCommand() {
    std::wstring file = AskFile(true, L"");
    if (file.empty()) return;
    if (acDocManager->appContextOpenDocument(file.c_str()) != Acad::eOk) {
        acutPrintf(L"\nUnable to open %ls.", file.c_str());
        zkEdFail(L"Unable to open " + file + L".");
    }
}
void NewCommand() { acDocManager->appContextNewDocument(L""); }
// CLOSE: the current drawing, after the save question when it was changed.
void CloseCommand() {
    if (AcApDocument* doc = curDoc()) zkEdCloseDrawing(doc);
}
void CloseAllCommand() {
    // The drawings are listed first because closing them changes the very list the iterator walks.
    std::vector<AcApDocument*> docs;
    AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
    for (; !it->done(); it->step()) docs.push_back(it->document());
    delete it;
    // The first drawing that stays open ends the command; those closed before it stay closed.
    for (AcApDocument* doc : docs)
        if (!zkEdCloseDrawing(doc)) return;
}

// The drawing's wipeout settings, made when it has none.
AcDbObjectId WipeoutVariables(AcDbDatabase* db) {
    AcDbDictionary* nod = nullptr;
    AcDbObjectId id;
    if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return id;
    if (nod->getAt(L"ACAD_WIPEOUT_VARS", id) != Acad::eOk) {
        AcDbWipeoutVariables* vars = new AcDbWipeoutVariables;
        // Once added, the object belongs to the database and is only closed; if adding fails it is
        // still ours and must be deleted.
        if (nod->setAt(L"ACAD_WIPEOUT_VARS", vars, id) == Acad::eOk)
            vars->close();
        else
            delete vars;
    }
    nod->close();
    return id;
}

// WIPEOUT: only its Frames option is the host's ("F", then ON or OFF).
void WipeoutCommand() {
    AcApDocument* doc = curDoc();
    if (!doc || !doc->database()) return;
    ACHAR word[133] = {};
    // With 0 a blank ends the answer as Enter does; the buffer holds 132 characters and the
    // closing zero.
    if (acedGetString(0, L"\nSpecify first point or [Frames/Polyline] <Polyline>: ", word, 133) != RTNORM) return;
    std::wstring w = word;
    for (auto& c : w) c = towupper(c);
    if (w != L"F" && w != L"FRAMES") {
        acutPrintf(L"\nOnly the Frames option is available here.");
        return;
    }
    if (acedGetString(0, L"\nEnter mode [ON/OFF] <ON>: ", word, 133) != RTNORM) return;
    w = word;
    for (auto& c : w) c = towupper(c);
    // Enter alone takes the mode shown in the angle brackets.
    if (w.empty()) w = L"ON";
    if (w != L"ON" && w != L"OFF") {
        zkEdFail(L"WIPEOUT: bad mode \"" + std::wstring(word) + L"\".");
        return;
    }
    AcDbObjectId id = WipeoutVariables(doc->database());
    AcDbWipeoutVariables* vars = nullptr;
    // Also ends the command quietly when WipeoutVariables could not open the dictionary and
    // returned a null id.
    if (acdbOpenObject(vars, id, AcDb::kForWrite) != Acad::eOk) return;
    vars->setDisplayFrame(w == L"ON" ? 1 : 0);
    vars->close();
}

}  // namespace

int acedGetFileD(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, int flags, struct resbuf* result) {
    if (!result) return RTERROR;
    // Cleared first, so a cancel leaves the caller a result with no string in it.
    result->restype = RTNONE;
    result->resval.rstring = nullptr;
    const bool save = (flags & 1) != 0;
    const bool anyExtension = (flags & 4) != 0;
    std::wstring extension = ext ? ext : L"";
    while (!extension.empty() && extension[0] == L'.') extension.erase(0, 1);
    std::wstring file;
    if (FileDialogs()) {
        std::wstring filter;
        // For "dxf" the whole filter becomes "*.dxf|*.dxf|All files (*.*)|*.*||"; leading dots
        // were removed above, so ".dxf" gives the same.
        if (!extension.empty()) filter = L"*." + extension + L"|*." + extension + L"|";
        filter += L"All files (*.*)|*.*||";
        CFileDialog dialog(save ? FALSE : TRUE, extension.empty() ? nullptr : extension.c_str(), defawlt,
                           save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                           filter.c_str(), acedGetAcadFrame());
        if (title && *title) dialog.m_ofn.lpstrTitle = title;
        if (dialog.DoModal() != IDOK) return RTCAN;
        file = dialog.GetPathName().GetString();
    } else {
        const std::wstring prompt = std::wstring(L"\n") + (title && *title ? title : L"File") + L": ";
        for (;;) {
            ACHAR buf[4096] = {};
            const int rc = acedGetString(1, prompt.c_str(), buf, 4096);
            if (rc != RTNORM) return RTCAN;
            file = buf;
            // Enter alone takes the default name; without one it counts as a cancel.
            if (file.empty() && defawlt && *defawlt) file = defawlt;
            if (file.empty()) return RTCAN;
            // the extension asked for, unless any is allowed
            if (!extension.empty() && !anyExtension) {
                // Looks for whichever comes last, a dot or a separator. "C:\a.b\plan" ends on the
                // separator and gets the extension, while "plan.dwg" keeps its own.
                const size_t dot = file.find_last_of(L"./\\");
                if (dot == std::wstring::npos || file[dot] != L'.') file += L"." + extension;
            }
            // A file to save need not exist yet. One to open must be a regular file, so a folder
            // or a missing name is asked for again.
            if (save) break;
            struct stat st;
            if (stat(zkPathToNative(file.c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode)) break;
            acutPrintf(L"\nCannot find \"%ls\".", file.c_str());
        }
    }
    result->restype = RTSTR;
    // The string is a new copy that the caller must free.
    acutNewString(file.c_str(), result->resval.rstring);
    return RTNORM;
}

bool zkEdCloseDrawing(AcApDocument* doc) {
    if (!doc) return false;
    // a drawing as it was read, made or last saved closes without the question
    AcDbDatabase* db = doc->database();
    // The edit count is compared with its value at the last save; a drawing without a database has
    // nothing to save and closes too.
    if (!db || db->impl()->edits == db->impl()->savedEdits) {
        acDocManager->closeDocument(doc);
        return true;
    }
    // In the language of the box's buttons.
    std::wstring question = std::wstring(L"是否将改动保存到 ") + doc->docTitle() + L"?";
    int answer = AfxMessageBox(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    // If the save fails, or its file dialog is cancelled, the drawing stays open and no change is
    // lost.
    if (answer == IDYES && !QuickSave(doc)) return false;
    acDocManager->closeDocument(doc);
    return true;
}

void zkEdRegisterFileCommands() {
    acedRegCmds->addCommand(L"ACAD_HOST", L"QSAVE", L"QSAVE", ACRX_CMD_MODAL, QSaveCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"SAVEAS", L"SAVEAS", ACRX_CMD_MODAL, SaveAsCommand);
    // The session flag runs a command outside any one drawing's context, as those that open, make
    // or close drawings need; QSAVE, SAVEAS and WIPEOUT work within the current one.
    acedRegCmds->addCommand(L"ACAD_HOST", L"OPEN", L"OPEN", ACRX_CMD_MODAL | ACRX_CMD_SESSION, OpenCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"NEW", L"NEW", ACRX_CMD_MODAL | ACRX_CMD_SESSION, NewCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"CLOSE", L"CLOSE", ACRX_CMD_MODAL | ACRX_CMD_SESSION, CloseCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"CLOSEALL", L"CLOSEALL", ACRX_CMD_MODAL | ACRX_CMD_SESSION, CloseAllCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"WIPEOUT", L"WIPEOUT", ACRX_CMD_MODAL, WipeoutCommand);
}
