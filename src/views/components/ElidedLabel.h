#pragma once

#include "views/components/DrawnTexts.h"

#include <QString>
#include <QWidget>

/// Plain text on one line (or up to `maximumLineCount()` lines), shortened with "…" (at the end, in the
/// middle or at the start) when the layout gives it less room than the text needs. `text()` and the
/// accessibility label keep the whole text. Font through `setFont`, colour through `setTextColor` (the
/// palette's window text).
class ElidedLabel final : public QWidget, public DrawnTexts
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, Qt::TextElideMode mode = Qt::ElideRight,
                         QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] Qt::TextElideMode elideMode() const { return m_mode; }
    void setElideMode(Qt::TextElideMode mode);
    [[nodiscard]] int maximumLineCount() const { return m_maximumLineCount; }
    /// With more than one line the text wraps at word boundaries and is shortened only where it needs
    /// more lines than that; the label's height then follows its width. 1 (one line) by default.
    void setMaximumLineCount(int count);
    /// The lines drawn at the current width.
    [[nodiscard]] QStringList displayedLines() const;
    /// What is drawn at the current width, its lines joined by line feeds.
    [[nodiscard]] QString displayedText() const;
    [[nodiscard]] QStringList drawnTexts() const override { return displayedLines(); }

    /// The whole text's width on one line; the minimum is no width at all, so a layout may shorten it.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QStringList linesAt(int width) const;

    QString m_text;
    Qt::TextElideMode m_mode;
    int m_maximumLineCount = 1;
};
