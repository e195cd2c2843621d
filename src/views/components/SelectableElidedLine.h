#pragma once

#include "views/components/DrawnTexts.h"
#include "views/components/Style.h"

#include <QLineEdit>

/// One line of read-only plain text that the user can select and copy whole, although it is drawn
/// shortened in the middle ("/Applications/Lo…/App.app") when the layout gives it less width than it
/// needs. While it has focus or a selection it shows the whole text, scrolled as an edit field scrolls,
/// so a drag, a double click, Select All and Copy all work on the whole text. No frame, no background;
/// takes the keyboard focus only from a click.
class SelectableElidedLine final : public QLineEdit, public DrawnTexts
{
    Q_OBJECT
public:
    explicit SelectableElidedLine(const QString &text = {}, QWidget *parent = nullptr);

    /// Replaces the text, unless it is the same (a selection in it then survives).
    void setWholeText(const QString &text);
    /// Colour of the text, through the palette.
    void setTextColor(StyleColor color);

    /// What is drawn now: the text shortened in the middle to the width, or the whole text while it has
    /// focus or a selection.
    [[nodiscard]] QString displayedText() const;
    [[nodiscard]] QStringList drawnTexts() const override { return {displayedText()}; }
    /// Top of the text line in this widget, so a neighbour can line its baseline up with it. The height
    /// is that of one line of the font, fixed from the start.
    [[nodiscard]] int textTop() const;

    /// The whole text's width; the minimum is no width at all, so a layout may shorten it.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] bool showsWholeText() const;
    /// Where the edit field lays its text out.
    [[nodiscard]] QRect textRect() const;
};
