#pragma once
// Progress of long work (opening or saving a drawing, a picture, a script
// run). Nothing is shown for the first second (ZK_PROGRESS_DELAY, in seconds,
// sets another wait). Then, when standard error is a terminal, one line there
// redrawn in place: a bar, the percentage and the time taken; otherwise a log
// line on standard error at each tenth. Standard output is never written.
// A listener (the progress window) gets the same figures.
#include <string>
#include "win_export.h"

class WIN_API ZkProgress {
public:
    // what: the work as the user would name it ("saving x.dxf"); total: its
    // size in any unit (bytes, entities); 0 or less gives shares directly.
    ZkProgress(const std::wstring& what, double total);
    ~ZkProgress();
    ZkProgress(const ZkProgress&) = delete;
    ZkProgress& operator=(const ZkProgress&) = delete;

    // How much is done, in the unit of total (a share 0..1 when total was not given).
    void Update(double done);
    // The work is over: a bar shown ends at 100 % and its line is closed.
    void Finish();

    // Told of every figure shown: the work, its percentage, the seconds since
    // it began, and whether it is over. One listener; nullptr removes it.
    typedef void (*Listener)(const std::wstring& what, int percent, double seconds, bool done);
    static void SetListener(Listener listener);

private:
    void Show(int percent, double seconds, bool done);
    std::wstring m_what;
    double m_total;
    double m_start;
    double m_lastDraw = -1;
    int m_lastPercent = -1, m_lastTenth = 0, m_told = -1;
    bool m_shown = false, m_finished = false, m_terminal = false;
    double m_delay = 1;
};
