#pragma once

#include "views/components/PopoverFrame.h"

#include <QPointer>
#include <QToolButton>

/// The question-mark button of a finding card: a click opens a popover 340 points wide with the
/// finding's title over its explanation (both shown as given, the explanation wrapping), a second click
/// on the button closes it, and so does a click elsewhere or Escape. Its accessibility label is
/// "About <title>". Holds nothing but its popover. Main thread only.
class IdentityInfoButton final : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int popoverWidth = 340;

    IdentityInfoButton(const QString &title, const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString text() const { return m_text; }
    /// Its popover is open.
    [[nodiscard]] bool isPresented() const { return m_popover && m_popover->isPresented(); }
    /// The popover while it exists (made on the first click), or null.
    [[nodiscard]] PopoverFrame *popover() const { return m_popover; }

private:
    void onClicked();

    QString m_title;
    QString m_text;
    QPointer<PopoverFrame> m_popover;
};
