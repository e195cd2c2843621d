#include "views/identity/SecurityAppRowList.h"

#include "views/components/Divider.h"
#include "views/identity/SecurityAppRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int cardRowPadding = 2;
constexpr int sectionSpacing = 10;

} // namespace

SecurityAppRowList::SecurityAppRowList(AppModel &model, Style style, QWidget *parent)
    : QWidget(parent), m_model(model), m_style(style)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    m_layout->setSpacing(style == Style::section ? sectionSpacing : 0);
}

void SecurityAppRowList::setApps(const QList<InstalledApp> &apps, const QSet<QString> &permissioned)
{
    QStringList order;
    order.reserve(apps.size());
    QHash<QString, SecurityAppRow *> kept;
    for (const InstalledApp &app : apps) {
        const bool hasPermissions = permissioned.contains(app.bundleID.value_or(QString()));
        SecurityAppRow *row = m_rows.take(app.path);
        if (row)
            row->setApp(app, hasPermissions);
        else
            row = new SecurityAppRow(m_model, app, hasPermissions, this);
        kept.insert(app.path, row);
        order.append(app.path);
    }
    for (SecurityAppRow *gone : std::as_const(m_rows)) {
        // Later: the change may come from a click inside the row.
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);
    if (order != m_order) {
        m_order = std::move(order);
        arrange();
    }
}

void SecurityAppRowList::refresh()
{
    for (SecurityAppRow *row : std::as_const(m_rows))
        row->refresh();
}

QList<SecurityAppRow *> SecurityAppRowList::rows() const
{
    QList<SecurityAppRow *> rows;
    rows.reserve(m_order.size());
    for (const QString &path : m_order)
        rows.append(m_rows.value(path));
    return rows;
}

void SecurityAppRowList::arrange()
{
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item; // the widgets stay; only their places go
    const bool withDividers = m_style == Style::card;
    m_shownDividers = withDividers ? std::max<qsizetype>(m_order.size() - 1, 0) : 0;
    while (m_dividers.size() < m_shownDividers) {
        auto *holder = new QWidget(this);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(dividerLeadingInset - horizontalPadding, 0,
                                 dividerTrailingInset - horizontalPadding, 0);
        line->addWidget(divider(Qt::Horizontal, holder));
        m_dividers.append(holder);
    }
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        if (withDividers)
            m_layout->addSpacing(cardRowPadding);
        SecurityAppRow *row = m_rows.value(m_order.at(i));
        m_layout->addWidget(row);
        row->show();
        if (withDividers)
            m_layout->addSpacing(cardRowPadding);
        if (i < m_shownDividers) {
            m_layout->addWidget(m_dividers.at(i));
            m_dividers.at(i)->show();
        }
    }
    for (qsizetype i = m_shownDividers; i < m_dividers.size(); ++i)
        m_dividers.at(i)->hide();
}
