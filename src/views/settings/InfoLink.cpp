#include "views/settings/InfoLink.h"

InfoLink::InfoLink(const QString &title, const QString &systemImage, std::function<void()> action,
                   QWidget *parent)
    : LinkButton(title, Look{systemImage, true, TextStyle::Body}, parent)
{
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}
