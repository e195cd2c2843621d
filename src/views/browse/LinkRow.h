#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;

/// The frame of a row that leads somewhere else: the permission rows of an app's detail and the app rows
/// of a permission's detail.
///
/// The whole row, the gaps between its parts included, takes a single click and runs the navigate
/// action; a click on one of the row's buttons runs only that button. A trailing plain "chevron.right"
/// button runs the same action and is read as "Open <name>". The vertical padding lies outside the click
/// area. The subclass puts its parts into `content()`, leading to trailing, before the chevron. Main
/// thread only.
class LinkRow : public QWidget
{
    Q_OBJECT
public:
    [[nodiscard]] QToolButton *chevron() const { return m_chevron; }
    /// Runs the navigate action, as a click on the row does.
    void navigate();

protected:
    /// `spacing` between the row's parts; `verticalPadding` above and below, outside the click area.
    LinkRow(std::function<void()> navigate, int spacing, int verticalPadding, QWidget *parent = nullptr);

    /// Where the subclass lays out its parts; the chevron follows them.
    [[nodiscard]] QHBoxLayout *content() const { return m_content; }
    /// What the chevron opens, named for assistive technology ("Open <name>").
    void setDestinationName(const QString &name);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_navigate;
    QHBoxLayout *m_content = nullptr;
    QToolButton *m_chevron = nullptr;
    bool m_pressed = false;
};
