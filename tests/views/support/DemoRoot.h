#pragma once

#include <QString>

#include <optional>

namespace ViewsTest {

/// Runs the demo-root tool `tool` (the built tessivo-make-demo-root) to write the demo system root at
/// `path`, with its home /Users/demo; none on success, else what went wrong (the tool's error output).
[[nodiscard]] std::optional<QString> makeDemoRoot(const QString &tool, const QString &path);

} // namespace ViewsTest
