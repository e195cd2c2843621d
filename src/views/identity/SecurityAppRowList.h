#pragma once

#include "core/InstalledApp.h"
#include "views/components/Refreshable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

class AppModel;
class QVBoxLayout;
class SecurityAppRow;

/// The app rows of one group of the App Identity page, in the group's order, each inset 14 points from
/// the sides: in a card each padded 2 points above and below with an indented divider between two rows,
/// in a section spaced 10 points apart without dividers.
///
/// Rows are kept by app path: a new list updates the rows of apps still listed in place, adds rows for
/// new apps and drops the others, so the rows of unchanged apps are not rebuilt. Main thread only.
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
    /// Refreshes every row.
    void refresh() override;

    /// The rows, top to bottom.
    [[nodiscard]] QList<SecurityAppRow *> rows() const;
    /// The row of the app at `path`, or null.
    [[nodiscard]] SecurityAppRow *row(const QString &path) const { return m_rows.value(path); }
    /// The dividers between rows, top to bottom (a card's only).
    [[nodiscard]] QList<QWidget *> dividers() const { return m_dividers.mid(0, m_shownDividers); }

    /// Space a card leaves between its leading edge and a divider, and between a divider and its trailing edge.
    static constexpr int dividerLeadingInset = 51;
    static constexpr int dividerTrailingInset = 14;
    static constexpr int horizontalPadding = 14;

private:
    void arrange();

    AppModel &m_model;
    Style m_style;
    QVBoxLayout *m_layout = nullptr;
    QHash<QString, SecurityAppRow *> m_rows;
    QStringList m_order;
    QList<QWidget *> m_dividers; ///< made as needed; only the first `m_shownDividers` are laid out
    qsizetype m_shownDividers = 0;
};
