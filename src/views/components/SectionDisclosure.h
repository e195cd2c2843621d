#pragma once

#include "views/components/DrawnTexts.h"

#include <QAbstractButton>

/// The caption of a section that opens and closes: a chevron (right while closed, down while open) and
/// the caption drawn as a `SectionLabel` (caption semibold, upper case), both in the secondary colour.
/// Checked means open; it starts closed. A click or the space bar toggles it; the host shows or hides
/// the section on `toggled`. Its accessibility name is the caption as given.
class SectionDisclosure final : public QAbstractButton, public DrawnTexts
{
    Q_OBJECT
public:
    explicit SectionDisclosure(const QString &caption, QWidget *parent = nullptr);

    [[nodiscard]] bool isExpanded() const { return isChecked(); }
    [[nodiscard]] QStringList drawnTexts() const override { return {text().toUpper()}; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
