#pragma once

#include "views/components/DrawnTexts.h"

#include <QString>
#include <QWidget>

/// The caption above a section of a detail pane: caption semibold, secondary colour, shown in upper
/// case. The text itself keeps its case (accessibility reads it as given).
class SectionLabel final : public QWidget, public DrawnTexts
{
    Q_OBJECT
public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    /// What is drawn: the text in upper case.
    [[nodiscard]] QString displayText() const;
    [[nodiscard]] QStringList drawnTexts() const override { return {displayText()}; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
