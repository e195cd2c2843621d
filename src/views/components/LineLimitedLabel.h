#pragma once

#include "views/components/DrawnTexts.h"

#include <QString>
#include <QWidget>

/// Plain text wrapped at word boundaries over at most `maximumLines` lines; when the text needs more, the
/// last line is shortened with "…" at its end. As tall as the lines it shows at the width the layout
/// gives it. `text()` and the accessibility label keep the whole text. Font through `setFont`, colour
/// through `setTextColor` (the palette's window text).
class LineLimitedLabel final : public QWidget, public DrawnTexts
{
    Q_OBJECT
public:
    explicit LineLimitedLabel(const QString &text = {}, int maximumLines = 2, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] int maximumLines() const { return m_maximumLines; }

    /// The lines drawn at `width`, the last one shortened when the text does not fit.
    [[nodiscard]] QStringList linesAt(int width) const;
    [[nodiscard]] QStringList drawnTexts() const override { return linesAt(width()); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    int m_maximumLines;
};
