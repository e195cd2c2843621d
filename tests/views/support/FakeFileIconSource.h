#pragma once

#include "platform/FileIconSource.h"
#include "platform/SystemRoot.h"
#include "views/components/AppIconCache.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QStringList>

#include <optional>

/// A file icon source that records what it is asked. A path exists when it is in `existing` or, with a
/// root, when something is at it under the root; every icon is one image of `colour`, `iconSize` big.
class FakeFileIconSource final : public FileIconSource
{
public:
    explicit FakeFileIconSource(std::optional<SystemRoot> root = std::nullopt) : m_root(std::move(root)) {}

    QSet<QString> existing;
    QColor colour = QColor(0x20, 0xA0, 0x60);
    QSize iconSize{64, 64};
    mutable QStringList existenceChecks;
    mutable QStringList iconRequests;

    [[nodiscard]] bool exists(const QString &path) const override
    {
        existenceChecks.append(path);
        return existing.contains(path) || (m_root && m_root->exists(path));
    }
    [[nodiscard]] QIcon icon(const QString &path) const override
    {
        iconRequests.append(path);
        QImage image(iconSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return QIcon(QPixmap::fromImage(image));
    }

private:
    std::optional<SystemRoot> m_root;
};

/// A fake icon source and the app icon cache on it, the current cache while it lives: what a widget
/// test of anything that shows an `AppIcon` sets up.
struct FakeAppIcons
{
    explicit FakeAppIcons(std::optional<SystemRoot> root = std::nullopt) : source(std::move(root)) {}

    FakeFileIconSource source;
    AppIconCache cache{source};
};
