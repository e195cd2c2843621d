#pragma once

#include <QString>

/// A demo root that the project's tool wrote for a test.
struct WrittenDemoRoot
{
    QString anchor; ///< the SHA-256 fingerprint of the root certificate that signed its apps
    QString error;  ///< why it could not be written; empty when it was

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

/// Runs `tool` (tessivo-make-demo-root) to write a demo root at `rootPath`, its anchor file beside it
/// ("<rootPath>.anchor"), and waits for it (two minutes at most).
[[nodiscard]] WrittenDemoRoot writeDemoRoot(const QString &tool, const QString &rootPath);
