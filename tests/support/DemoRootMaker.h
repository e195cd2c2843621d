#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

/// A demo root written for one test: its folder and the fingerprint of the test root that signed its apps.
struct MadeDemoRoot
{
    QString path;
    QString anchor;
};

/// Runs the demo root tool at `toolPath` (a test's MAKE_DEMO_ROOT) with `options` to write a demo root at
/// `folder`/root, its anchor beside it; the tool's error output when it fails.
[[nodiscard]] Result<MadeDemoRoot> makeDemoRoot(const QString &toolPath, const QString &folder,
                                                const QStringList &options = {});
