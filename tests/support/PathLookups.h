#pragma once

#include <QtGlobal>

#include <functional>
#include <utility>

/// The names in every path that the test process has handed the system to look up (to open, look at, list
/// or read as a link, in any thread) since it started. A lookup costs a step per name of its path, from the
/// folder it starts at: where each folder of a walk is looked up from the root, the steps grow with the
/// square of the depth; where it is looked up from the folder above, with the depth. Linking this in
/// counts them; nothing else changes.
[[nodiscard]] qint64 namesLookedUp();

/// What the first `half` folders of a chain add to `cost(0)`, and what the next `half` add to that, where
/// `cost(folders)` is what a run on a chain of that many folders costs.
[[nodiscard]] inline std::pair<qint64, qint64> costOfHalves(int half, const std::function<qint64(int)> &cost)
{
    const qint64 none = cost(0);
    const qint64 firstHalf = cost(half) - none;
    return {firstHalf, cost(2 * half) - none - firstHalf};
}
