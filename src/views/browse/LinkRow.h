#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;

/// The shape of the rows of a detail pane that lead to another page (a permission of an app, an app of
/// a permission): the whole row is one click target that calls the host's navigate action, blank space
/// included, while each button in it does only its own action; a trailing plain "chevron.right" button
/// navigates as well and is labelled "Open <name>" for accessibility. The vertical padding lies outside
/// the click target.
///
/// A subclass adds its parts to `rowLayout()` and then calls `addChevron()`. The row carries the
/// accessibility hint the subclass gives; the chevron and the buttons stay elements of their own.
class LinkRow : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void()>;

    [[nodiscard]] QToolButton *chevron() const { return m_chevron; }
    /// The action of a click on the row or its chevron; replaced on every call.
    void setNavigate(Navigate navigate) { m_navigate = std::move(navigate); }
    /// Names the page the row opens, for the chevron's accessibility label "Open <name>".
    void setDestinationName(const QString &name);
    /// The part of the row that takes clicks: all of it but the padding above and below.
    [[nodiscard]] QRect clickArea() const;

protected:
    LinkRow(int spacing, int verticalPadding, QWidget *parent);

    [[nodiscard]] QHBoxLayout *rowLayout() const { return m_layout; }
    /// Appends the chevron after the parts added so far.
    void addChevron();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void navigate();

    QHBoxLayout *m_layout = nullptr;
    QToolButton *m_chevron = nullptr;
    Navigate m_navigate;
    int m_verticalPadding;
    bool m_pressed = false;
};
