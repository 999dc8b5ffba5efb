// Progress on the terminal, in the log and to a listening window.
#include "zkprogress.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "zkwin.h"

namespace {
// Turns amounts of work done into percentages for a listener and for stderr. Update stays silent
// until m_delay seconds have passed, then tells the listener and either redraws the terminal's
// line or adds a log line. Finish, which the destructor also calls, makes the closing report once,
// and only if Show has run before. The listener is one atomic value shared by all progress
// objects.
std::atomic<ZkProgress::Listener> g_listener{nullptr};

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void ZkProgress::SetListener(Listener listener) { g_listener.store(listener); }

ZkProgress::ZkProgress(const std::wstring& what, double total) : m_what(what), m_total(total), m_start(now()) {
    m_terminal = isatty(2) == 1;
    if (const char* d = getenv("ZK_PROGRESS_DELAY")) {
        char* end = nullptr;
        double v = strtod(d, &end);
        // When no number could be read, end still equals d. Such text, or a negative or infinite
        // delay, leaves m_delay as it was.
        if (end != d && v >= 0 && std::isfinite(v)) m_delay = v;
    }
}

ZkProgress::~ZkProgress() { Finish(); }

void ZkProgress::Update(double done) {
    if (m_finished) return;
    double share = m_total > 0 ? done / m_total : done;
    // Written as a negation so that NaN, which fails the comparison, also becomes 0.
    if (!(share >= 0)) share = 0;
    if (share > 1) share = 1;
    const int percent = (int)std::floor(share * 100);
    const double t = now() - m_start;
    if (t < m_delay) return;
    // A listening window gets every percent as it changes.
    if (percent != m_told) {
        m_told = percent;
        if (Listener l = g_listener.load()) l(m_what, percent, t, false);
    }
    // The terminal's line is redrawn at most ten times a second; the log
    // gets a line each time a tenth is passed.
    if (m_terminal) {
        if (percent == m_lastPercent && m_lastDraw >= 0 && t - m_lastDraw < 0.1) return;
        // Within a tenth of a second of the last draw, only a change to 100 gets past this line.
        if (m_lastDraw >= 0 && t - m_lastDraw < 0.1 && percent < 100) return;
        m_lastDraw = t;
        m_lastPercent = percent;
        Show(percent, t, false);
        return;
    }
    // At 37 percent the tenth is 3, so the line says 30%; a jump from 12 to 37 writes one line,
    // not two.
    const int tenth = percent / 10;
    if (tenth <= m_lastTenth) return;
    m_lastTenth = tenth;
    m_lastPercent = percent;
    Show(tenth * 10, t, false);
}

void ZkProgress::Finish() {
    if (m_finished) return;
    m_finished = true;
    if (!m_shown) return;   // quick work says nothing
    Show(100, now() - m_start, true);
}

void ZkProgress::Show(int percent, double seconds, bool done) {
    const std::string what = ZkToUtf8(m_what);
    if (m_terminal) {
        const int width = 30, full = percent * width / 100;
        std::string bar(full, '#');
        bar.append(width - full, '.');
        fprintf(stderr, "\r%s [%s] %3d%% %.1f s%s", what.c_str(), bar.c_str(), percent, seconds, done ? "\n" : "");
    } else if (!done || m_lastPercent < 100) {
        fprintf(stderr, "%s: %d%% (%.1f s)\n", what.c_str(), percent, seconds);
        m_lastPercent = percent;
    }
    fflush(stderr);
    m_shown = true;
    if (done)
        if (Listener l = g_listener.load()) l(m_what, percent, seconds, done);
}
