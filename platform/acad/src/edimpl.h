#pragma once
// State shared by the command line's parts (input, prompts, commands, modules).
#include <string>
#include <vector>
#include "aced.h"

// One entry of the input: a line of text, or a point the drawing view gave
// (a click, a window's corner, a grip placed), which reaches the prompt as
// its value; its text (the shortest that reads back as the same doubles)
// answers a prompt that takes no point. A quiet entry is one the host typed
// itself, which the command line pane does not echo.
struct ZkEdInput {
    std::wstring text;
    bool quiet = false;
    bool isPoint = false;
    double point[3] = {0, 0, 0};
    std::wstring shown;   // a point as the pane shows it (rounded to what the click can tell)
};
// Next answer of the typed input: up to the first blank (the rest is kept for
// the next answer) unless wholeLine. An answer that is a whole entry is that
// entry (a point stays a point); a part of a line is a text. False: the
// input has ended.
bool zkEdNextAnswer(ZkEdInput& answer, bool wholeLine);
// The rest of the front entry, as zkEdNextAnswer gives a whole line.
bool zkEdReadEntry(ZkEdInput& entry);
// The point an answer gives: its value when it came as a point, else its
// text read as one. False: no point.
bool zkEdPointOf(const ZkEdInput& answer, ads_point p);
// Puts an entry (a line of text) back in front of the input.
void zkEdPushFront(const ZkEdInput& input);
void zkEdPushFront(const std::wstring& text, bool quiet = false);
// Gives the waiting prompts the entries the main window queued, first queued first.
void zkEdFeedInput(std::vector<ZkEdInput>& entries);
// Puts an answer back in front as it came: quiet or not, a point still a point.
void zkEdPutBack(const ZkEdInput& answer);
// Whether the answer taken last came from a quiet entry.
bool zkEdAnswerQuiet();
// Queues an entry as the main window does a typed line (for the drawing current now).
void zkEdPost(const ZkEdInput& input);
// Types a line of the host's own (a placed grip, a double click, the Delete
// key's erase): it runs as typed, the pane shows nothing of its run.
void zkEdPostQuiet(const std::wstring& text);
// What the command line pane is being given now: an echo of an answer (of a
// typed line or a quiet one) or the host's own text.
enum class ZkEdEcho { None, Typed, Quiet };
ZkEdEcho zkEdEchoing();
// Whether the next answer comes from a quiet line: the prompt it answers is
// the host's own business, and the pane does not show it.
bool zkEdQuietInputWaits();
// The double-quoted answer starting at line[from] (a quote): its text, blanks
// kept and "" read as one quote, into text; answers where it ends.
size_t zkEdReadQuoted(const std::wstring& line, size_t from, std::wstring& text);
// Records a failure of the run (first one wins until cleared).
void zkEdFail(const std::wstring& message);
// Input echoed in a message, cut to 200 characters so a runaway line stays one readable line.
inline std::wstring zkEdEcho(const std::wstring& s) { return s.size() <= 200 ? s : s.substr(0, 200) + L"…"; }
// Set when a prompt met the end of input.
bool& zkEdInputEnded();
// The module base of the application whose code runs now (null: none).
const void*& zkEdCurrentApp();
const ACHAR* zkEdModuleNameOf(const void* base);
const void* zkEdModuleBaseOf(const void* address);
// The host's own commands (ARXLOAD, ARXUNLOAD), registered with the stack.
void zkEdRegisterHostCommands();
// QSAVE, SAVEAS, OPEN, NEW, CLOSEALL and WIPEOUT.
void zkEdRegisterFileCommands();
// Closes a drawing, a changed one after the save question (Yes saves,
// Cancel keeps it open); false when it stays open.
bool zkEdCloseDrawing(AcApDocument* doc);
// Evaluates the LISP expressions queued so far (ads_queueexpr), in order.
int zkEdEvaluateQueuedExpressions();
// Global names of the commands running now, outermost first (CMDNAMES).
std::vector<std::wstring>& zkEdActiveCommands();
// Set when a prompt was answered "ESC" (the command runner reads and resets it).
bool& zkEdCancelSeen();
// The pieces of text between the separators (empty pieces kept; one piece when none).
std::vector<std::wstring> zkEdSplit(const std::wstring& text, wchar_t separator);
// "x,y" or "x,y,z" into v (z stays as it is when absent). False unless two or
// three finite numbers, each written whole.
bool zkEdParseCoords(const std::wstring& text, double v[3]);
// Command aliases of the "acad.pgp" on the support path: the command an
// alias stands for (empty when none), and the table read again.
std::wstring zkEdAliasCommand(const std::wstring& typed);
void zkEdReloadAliases();
// "ALIAS,*COMMAND" (one comma, not first; a star; no semicolon), trimmed.
ACAD_API bool zkEdParseAliasLine(const std::wstring& line, std::wstring& alias, std::wstring& command);


// A command's prompt waits for the user (ed_frame.cpp): on screen the
// command line takes the keyboard from the frame's docked panes.
void zkEdPromptWaits();

// What the prompt reading now asks for, so the drawing view on screen knows
// what a click means and what to draw under the cursor (a rubber band from
// the base point, a corner's rectangle, a selection window, a jig).
struct ZkEdPromptState {
    enum Kind { None, Point, Select, Jig } kind = None;
    bool hasBase = false;
    bool corner = false;
    double base[3] = {0, 0, 0};
    // What a selection prompt has picked so far (the view highlights it);
    // kept through the prompts it asks on its way (a window's corners).
    const std::vector<AcDbObjectId>* picked = nullptr;
};
ZkEdPromptState& zkEdPromptState();
// Sets the state for one prompt and puts the outer one back after it.
class ZkEdPromptScope {
public:
    ZkEdPromptScope(ZkEdPromptState::Kind kind, const double* base = nullptr, bool corner = false) : m_saved(zkEdPromptState()) {
        ZkEdPromptState& s = zkEdPromptState();
        s.kind = kind;
        s.hasBase = base != nullptr;
        s.corner = corner && base;
        if (base) s.base[0] = base[0], s.base[1] = base[1], s.base[2] = base[2];
    }
    ~ZkEdPromptScope() { zkEdPromptState() = m_saved; }

private:
    ZkEdPromptState m_saved;
};

// A jig's prompt shown on the command line pane while the drag runs (it is
// printed with the pick, as headless); cleared by the next output.
void zkEdShowPromptAhead(const std::wstring& prompt);
// The drawing view paints its picture anew (what it shows changed outside any edit).
void zkEdPictureStale();
