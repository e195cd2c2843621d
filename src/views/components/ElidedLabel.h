#pragma once

#include <QLabel>

/// A one-line label that shortens its text with "…" (at the end, or in the middle to keep both ends of an
/// identifier or path) to the width its layout gives it, instead of widening the layout or being clipped.
/// Plain text only. `fullText()` and the accessibility name are the whole text; `text()` is what is drawn.
class ElidedLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, Qt::TextElideMode mode = Qt::ElideRight,
                         QWidget *parent = nullptr);

    [[nodiscard]] QString fullText() const { return m_fullText; }
    void setFullText(const QString &text);
    [[nodiscard]] Qt::TextElideMode elideMode() const { return m_mode; }

    /// The whole text's size: what the label takes when there is room.
    [[nodiscard]] QSize sizeHint() const override;
    /// Room for "…" only: the label gives way before its neighbours do.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
    Qt::TextElideMode m_mode;
};
