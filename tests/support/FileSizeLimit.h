#pragma once

#include <csignal>

#include <sys/resource.h>

/// Makes files of this process stop growing at `bytes` while it lives (RLIMIT_FSIZE), as a full disk
/// does: a write past the limit fails ("File too large"), and SIGXFSZ, which would end the process, is
/// ignored meanwhile. Holds for every thread; needs no privileges.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) == 0) {
            rlimit limited = m_previous;
            limited.rlim_cur = bytes;
            m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_set)
            (void)::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    [[nodiscard]] bool holds() const { return m_set; }

private:
    rlimit m_previous = {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_set = false;
};
