#pragma once

#include "views/components/LinkButton.h"

#include <functional>

/// A link-styled row button of the settings: a leading symbol, the title as it is given (never looked
/// up as a translation) and a small chevron. Pressing it runs `action`; the host decides what that does.
class InfoLink final : public LinkButton
{
    Q_OBJECT
public:
    InfoLink(const QString &title, const QString &systemImage, std::function<void()> action,
             QWidget *parent = nullptr);

    [[nodiscard]] QString systemImage() const { return look().symbol; }
};
