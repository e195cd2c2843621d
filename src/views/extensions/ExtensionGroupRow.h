#pragma once

#include "model/GrantGroups.h"

#include <QWidget>

class ElidedLabel;
class QHBoxLayout;
class QLabel;

/// One row of the Extensions list: the group's app icon or symbol, its title on one line and the number
/// of its entries. Reads only the group it is given; drawn in white while its row is highlighted.
class ExtensionGroupRow final : public QWidget
{
    Q_OBJECT
public:
    explicit ExtensionGroupRow(const ExtensionGroup &group, QWidget *parent = nullptr);

    [[nodiscard]] const ExtensionGroup &group() const { return m_group; }
    /// Shows another state of the group (or another group) in place; the app icon looks at its path again.
    void setGroup(const ExtensionGroup &group);
    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

    /// The icon shown: an app icon, a symbol, or null when the group has neither.
    [[nodiscard]] QWidget *icon() const { return m_icon; }
    [[nodiscard]] ElidedLabel *title() const { return m_title; }
    [[nodiscard]] QLabel *count() const { return m_count; }

    static constexpr int iconSide = 20;

private:
    void showIcon();
    void applyColors();

    ExtensionGroup m_group;
    bool m_highlighted = false;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_icon = nullptr;
    ElidedLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
};
