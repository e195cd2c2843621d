#pragma once

#include "core/InstalledApp.h"
#include "views/components/Refreshable.h"

#include <QList>
#include <QSet>
#include <QWidget>

class AppModel;
class LazyRowColumn;
class QVBoxLayout;
class SecurityAppRow;

/// The app rows of one group of the App Identity page, in the group's order, each inset 14 points from
/// the sides: in a card each padded 2 points above and below with an indented divider between two rows,
/// in a section spaced 10 points apart without dividers.
///
/// Rows are kept by app path: a new list updates the rows of apps still listed in place and places the
/// others, so the rows of unchanged apps are not rebuilt. Inside a scroll area (the one it lies in at its
/// first `setApps`) only the rows in view, a screenful below and the nearest ones Tab stops in are built,
/// as `LazyRowColumn` does; elsewhere every row is. Main thread only.
class SecurityAppRowList final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    enum class Style {
        card,
        section,
    };

    SecurityAppRowList(AppModel &model, Style style, QWidget *parent = nullptr);

    /// Shows one row per app; `permissioned` holds the identifiers of apps that have permission records
    /// (an app is looked up by its bundle identifier, the empty text when it has none).
    void setApps(const QList<InstalledApp> &apps, const QSet<QString> &permissioned);
    /// Refreshes every built row.
    void refresh() override;

    /// The rows built, top to bottom: those in view and near it, or all outside a scroll area.
    [[nodiscard]] QList<SecurityAppRow *> rows() const;
    /// The built row of the app at `path`, or null.
    [[nodiscard]] SecurityAppRow *row(const QString &path) const;
    /// The dividers below the built rows but the last app's, top to bottom (a card's only).
    [[nodiscard]] QList<QWidget *> dividers() const;

    /// Space a card leaves between its leading edge and a divider, and between a divider and its trailing edge.
    static constexpr int dividerLeadingInset = 51;
    static constexpr int dividerTrailingInset = 14;
    static constexpr int horizontalPadding = 14;

private:
    class Item;

    [[nodiscard]] QWidget *makeItem(int index);
    void updateItem(Item *item, int index);
    [[nodiscard]] bool hasPermissions(const InstalledApp &app) const;
    /// Rows of one shape are equally tall: the signer line wraps only for a failed check (its text follows
    /// the failure), a row may carry a button, and a card's last row has no divider.
    [[nodiscard]] int shapeOf(int index) const;

    AppModel &m_model;
    Style m_style;
    QVBoxLayout *m_layout = nullptr;
    LazyRowColumn *m_column = nullptr; ///< made at the first `setApps`, in the scroll area found then
    QList<InstalledApp> m_apps;
    QSet<QString> m_permissioned;
};
