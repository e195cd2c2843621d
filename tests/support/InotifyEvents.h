#pragma once

#include <array>
#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

/// Hands each event queued on the non-blocking inotify descriptor `descriptor` to `handle`, until the queue
/// is empty. Returns false when the kernel reported that it dropped events.
template <typename Handle>
[[nodiscard]] bool drainInotifyEvents(int descriptor, Handle &&handle)
{
    bool complete = true;
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t read = ::read(descriptor, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return complete; // EAGAIN: the queue is empty
        for (ssize_t at = 0; at < read;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            if (event->mask & IN_Q_OVERFLOW)
                complete = false;
            else
                handle(*event);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
