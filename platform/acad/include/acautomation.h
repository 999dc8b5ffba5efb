#pragma once
// Automating a running CAD host (cadhost) from another process: the members of
// "AutoCAD.Application" a starter calls (Visible, WindowState, Quit,
// Documents.Count, Documents.Add, Documents.Open, ActiveDocument, SendCommand,
// the document's window handle), over a Unix socket that only the same user can reach.
//
// Where: "zarnek-cadhost.sock" in the user's runtime folder: $XDG_RUNTIME_DIR
// when it is a folder of this user that nobody else may enter (mode 0700),
// otherwise the Win32 layer's private temporary folder (<TMPDIR or /tmp>/zk-<uid>,
// 0700, checked). The socket itself is made 0600; the host serves only peers
// of its own uid (SO_PEERCRED) and the client talks only to a host of its own uid.
// One host listens per user: a second one finds the first answering and
// refuses; a socket left by a host that died is replaced.
//
// Wire: dispatch calls of the Application object (acaxapp.h) in the win
// layer's byte form (platform/win/README.md, "Automation wire"): reference 1
// on every connection is the Application object; objects a call answers live
// until the client releases them or disconnects. A connection that holds no
// object but the application and stays quiet is closed; the client connects
// again.
//
// SendCommand types text into the active document's command line: it goes to
// the main window's keyboard buffer (acedHostPostTyped), so ESC cancels and
// each line end (LF, CR or CR LF) queues a line; a blank at the very end of
// the text is the Enter that completes the line (every blank is Enter), while
// a last piece with neither stays typed and is completed by the next
// SendCommand, as on AutoCAD's command line. Queued lines run at the host's
// next idle point: between its own input lines, never inside a running
// command; the prompts of a command started from the queue read what is
// queued or the host's own input, whichever comes first (a host whose own
// input has ended waits for more queued text). SendCommand returns once the
// text is queued, not when the command has run. Quit ends the host at its
// next idle point; a command still waiting in a prompt then fails.
#include <sys/types.h>
#include <string>
#include <vector>
#include <oleauto.h>
#include "acad_export.h"

// The socket path clients and hosts use ("" when no private folder can be had).
ACAD_API std::string acAxSocketPath();
// 1 when the peer of the connected Unix socket fd runs as uid, else 0.
ACAD_API int acAxPeerIsUser(int fd, uid_t uid);

// A connection to a host, through its Application object. Results are 1
// (done) or 0 (see lastError(): the host's own description of a failure).
class ACAD_API AcAxApplication {
public:
    AcAxApplication();
    ~AcAxApplication();
    AcAxApplication(const AcAxApplication&) = delete;
    AcAxApplication& operator=(const AcAxApplication&) = delete;

    // Connects to the host listening at socketPath ("" = acAxSocketPath());
    // a call not answered within replyWaitMs fails.
    int attach(const std::string& socketPath = std::string(), int replyWaitMs = 120000);
    // Starts "cadhost --listen" plus extraArgs (cadhost "" = the cadhost
    // program beside this library, in the staged bin folder) with its standard
    // input empty, and connects once it answers (within timeoutMs; a host
    // that does not answer in time is ended).
    int start(const std::string& cadhost = std::string(), const std::vector<std::string>& extraArgs = {},
              int timeoutMs = 10000);
    // attach, else start.
    int findOrStart(const std::string& cadhost = std::string(), int timeoutMs = 10000);
    void detach();
    bool isAttached() const { return m_app != nullptr; }
    // The host's Application object (a proxy; null when not attached). The
    // connection owns it: AddRef to keep it past detach().
    // The process start() made (0 when attached to a running host). It is
    // reaped once this object goes (or at once if it never answered); until
    // then its caller may wait for it by this id.
    pid_t startedPid() const { return m_pid; }
    const std::wstring& lastError() const { return m_error; }

    int setVisible(bool visible);
    int getVisible(bool& visible);
    int setWindowState(int state);
    int getWindowState(int& state);
    int documentsCount(long& count);
    int documentsAdd(const std::wstring& templateName, std::wstring* documentName = nullptr);
    // Documents.Open: the host opens the drawing (or makes it current) and comes to the front.
    int documentsOpen(const std::wstring& file, std::wstring* documentName = nullptr);
    // A drawing opened from the desktop handed to the running host: it opens
    // there (an absolute name that does not exist yet: a new drawing under
    // it). 1 done; 0 the host refused (lastError says why); -1 no host, or
    // one that did not answer within answerMs (stopped, stuck in a command):
    // the caller opens the drawing itself.
    int handOver(const std::wstring& file, int answerMs = 5000);
    int activeDocument(std::wstring& documentName);
    int documentHwnd(long long& hwnd);
    int sendCommand(const std::wstring& text);
    int quit();
    IDispatch* application() const { return m_app; }

private:
    // One call on object (null: the application); 1, or 0 with lastError set.
    int call(IDispatch* object, DISPID id, WORD flags, VARIANT* args, unsigned argc, VARIANT* result);
    // The active document (a new reference), or null with lastError set.
    IDispatch* document();
    // A method of Documents taking a text and answering a Document, whose name goes to documentName.
    int documentsCall(DISPID member, const std::wstring& text, std::wstring* documentName);
    IDispatch* m_app;
    pid_t m_pid;
    void* m_process;  // the Win32 layer's handle of the started host
    std::wstring m_error;
};

// --- the host side (cadhost) ----------------------------------------------------------
// Starts of hosts of one user take turns: a host that is to listen takes the
// turn before it looks for a running host and keeps it until it serves
// (acAxEndStart) or ends, so hosts started at the same moment (the desktop
// opening several drawings) find the first one listening instead of each
// opening its drawing alone. The turn is a lock beside the socket
// ("zarnek-cadhost.lock"), freed by the system when its holder ends. Waits
// up to waitMs while another start has it: 1 taken, 0 not (the wait ran out,
// or no private folder).
ACAD_API int acAxBeginStart(int waitMs);
ACAD_API void acAxEndStart();
// Listens at socketPath ("" = acAxSocketPath()). 0 when another host answers
// there or the socket cannot be made (acAxHostError tells).
ACAD_API int acAxListen(const std::string& socketPath = std::string());
ACAD_API bool acAxListening();
// Closes the connections and removes the socket.
ACAD_API void acAxStopListening();
// Serves the requests that arrive within timeoutMs (0: only those waiting; -1:
// until one has been served). With waitFd >= 0, also returns as soon as that
// descriptor is readable: 2. Otherwise 1 (something served, the time passed,
// or a Quit was asked for: then it does not wait at all), 0 when not listening.
ACAD_API int acAxServe(int timeoutMs, int waitFd = -1);
ACAD_API bool acAxQuitRequested();
// Connections that send nothing for this long are closed (default 30 s; 0 or
// less restores it). At most 64 connections holding no object are kept: a
// new client closes the one that has been quiet longest among them, else
// waits until one frees; connections holding objects have places of their
// own (zksocket.h), and a client beyond every place is answered with the
// reason. A connection in the middle of a call is never closed for a newer
// one, and a client whose quiet connection was closed as it sent a call
// connects again and sends it again.
ACAD_API void acAxSetIdleTimeout(int ms);
ACAD_API size_t acAxConnectionCount();
ACAD_API const std::wstring& acAxHostError();
