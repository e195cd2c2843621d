#pragma once

#include <QAbstractButton>

#include <functional>

/// A link-styled row button of the settings: a leading symbol, the title as it is given (never looked up
/// as a translation) and a small chevron right after it, in the accent colour, drawn in its contents
/// rectangle. It is as wide as the row that holds it, so a click anywhere on the row presses it (darker
/// while pressed). Pressing it runs `action`; the host decides what that does. The symbols are
/// decorative: assistive technology reads the title.
class InfoLink final : public QAbstractButton
{
    Q_OBJECT
public:
    InfoLink(const QString &title, const QString &systemImage, std::function<void()> action,
             QWidget *parent = nullptr);

    [[nodiscard]] QString systemImage() const { return m_systemImage; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_systemImage;
};
