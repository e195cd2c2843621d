#pragma once

#include <unistd.h>

/// Makes the process use an unprivileged user's rights (nobody's) while it lives, so file and folder
/// permissions hold even when the tests run as root, as CI does. The switch holds for every thread.
class UnprivilegedRights
{
public:
    UnprivilegedRights()
    {
        if (::geteuid() == 0)
            m_switched = ::seteuid(nobody) == 0;
    }
    ~UnprivilegedRights()
    {
        if (m_switched)
            (void)::seteuid(0);
    }
    UnprivilegedRights(const UnprivilegedRights &) = delete;
    UnprivilegedRights &operator=(const UnprivilegedRights &) = delete;

    [[nodiscard]] bool holds() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t nobody = 65534;
    bool m_switched = false;
};
