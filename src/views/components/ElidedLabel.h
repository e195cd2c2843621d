#pragma once

#include "views/components/DrawnTexts.h"

#include <QString>
#include <QWidget>

/// One line of plain text, shortened with "…" (at the end, in the middle or at the start) when the
/// layout gives it less width than the text needs. `text()` and the accessibility label keep the whole
/// text. Font through `setFont`, colour through `setTextColor` (the palette's window text).
class ElidedLabel final : public QWidget, public DrawnTexts
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, Qt::TextElideMode mode = Qt::ElideRight,
                         QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] Qt::TextElideMode elideMode() const { return m_mode; }
    /// What is drawn at the current width.
    [[nodiscard]] QString displayedText() const;
    [[nodiscard]] QStringList drawnTexts() const override { return {displayedText()}; }

    /// The whole text's width; the minimum is no width at all, so a layout may shorten it.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    Qt::TextElideMode m_mode;
};
