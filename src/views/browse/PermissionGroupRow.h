#pragma once

#include "model/GrantGroups.h"
#include "views/components/Refreshable.h"

#include <QWidget>

class AppModel;
class QLabel;
class RowTag;
class SymbolView;

/// One permission of the permissions list: its symbol and name, an orange "<m> to review" tag while
/// some of its grants need review, and how many grants hold it. The list supplies the selection and the
/// menu; the row has no action of its own.
///
/// One accessibility element: the permission's name, valued "<band> risk, <n> app(s)[, <m> need review]".
/// Reads the model only for the review count; the model must outlive the row.
class PermissionGroupRow final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    PermissionGroupRow(AppModel &model, const PermissionGroup &group, QWidget *parent = nullptr);

    [[nodiscard]] const PermissionGroup &group() const { return m_group; }
    /// Shows `group` (the same permission after a change, typically) and refreshes.
    void setGroup(const PermissionGroup &group);
    /// Counts the grants needing review again.
    void refresh() override;
    /// Draws the texts and the symbol of a selected row in the selection's text colour.
    void setSelected(bool selected);

    /// The accessibility value as of the last refresh.
    [[nodiscard]] QString accessibleValue() const { return m_accessibleValue; }
    [[nodiscard]] RowTag *reviewTag() const { return m_reviewTag; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }

    [[nodiscard]] static QString accessibilityValue(RiskBand band, qsizetype grantCount, int reviewCount);

private:
    void applyColors();

    AppModel &m_model;
    PermissionGroup m_group;
    bool m_selected = false;
    QString m_accessibleValue;
    SymbolView *m_symbol = nullptr;
    QLabel *m_name = nullptr;
    RowTag *m_reviewTag = nullptr;
    QLabel *m_count = nullptr;
};
