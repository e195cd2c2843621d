#include "views/identity/SecurityAppRowList.h"

#include "views/components/Divider.h"
#include "views/components/LazyRowColumn.h"
#include "views/identity/SecurityAppRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int cardRowPadding = 2;
constexpr int sectionSpacing = 10;

/// The scroll area the widget lies in, if any.
QScrollArea *enclosingScrollArea(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent))
            return area;
    }
    return nullptr;
}

} // namespace

/// One app's place in the list: its row, inset from the sides, in a card padded above and below and
/// followed by the divider that stands before the next row.
class SecurityAppRowList::Item final : public QWidget
{
public:
    Item(SecurityAppRow *appRow, bool inCard) : row(appRow)
    {
        auto *column = new QVBoxLayout(this);
        const int padding = inCard ? cardRowPadding : 0;
        column->setContentsMargins(horizontalPadding, padding, horizontalPadding, 0);
        column->setSpacing(0);
        row->setParent(this);
        column->addWidget(row);
        if (!inCard)
            return;
        column->addSpacing(cardRowPadding);
        divider = new QWidget(this);
        auto *line = new QHBoxLayout(divider);
        line->setContentsMargins(dividerLeadingInset - horizontalPadding, 0,
                                 dividerTrailingInset - horizontalPadding, 0);
        line->addWidget(::divider(Qt::Horizontal, divider));
        column->addWidget(divider);
    }

    SecurityAppRow *row;
    QWidget *divider = nullptr; ///< a card's; hidden below the last row
};

SecurityAppRowList::SecurityAppRowList(AppModel &model, Style style, QWidget *parent)
    : QWidget(parent), m_model(model), m_style(style)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void SecurityAppRowList::setApps(const QList<InstalledApp> &apps, const QSet<QString> &permissioned)
{
    if (!m_column) {
        // Rows are built as they come into view: thousands of apps may be listed.
        m_column = new LazyRowColumn(
            enclosingScrollArea(this), m_style == Style::section ? sectionSpacing : 0,
            [this](int index) { return makeItem(index); },
            [this](QWidget *item, int index) { updateItem(static_cast<Item *>(item), index); }, this);
        m_column->setShape([this](int index) { return shapeOf(index); });
        m_column->setTabStop([this](int index) {
            return SecurityAppRow::actionFor(m_apps.at(index).signature, false) != SecurityAppRow::Action::none;
        });
        m_layout->addWidget(m_column);
    }
    m_apps = apps;
    m_permissioned = permissioned;
    QStringList paths;
    paths.reserve(apps.size());
    for (const InstalledApp &app : apps)
        paths.append(app.path);
    m_column->setKeys(paths);
}

void SecurityAppRowList::refresh()
{
    for (SecurityAppRow *row : rows())
        row->refresh();
}

QList<SecurityAppRow *> SecurityAppRowList::rows() const
{
    QList<SecurityAppRow *> rows;
    if (!m_column)
        return rows;
    for (QWidget *item : m_column->builtRows())
        rows.append(static_cast<Item *>(item)->row);
    return rows;
}

SecurityAppRow *SecurityAppRowList::row(const QString &path) const
{
    QWidget *item = m_column ? m_column->row(path) : nullptr;
    return item ? static_cast<Item *>(item)->row : nullptr;
}

QList<QWidget *> SecurityAppRowList::dividers() const
{
    QList<QWidget *> shown;
    if (!m_column)
        return shown;
    for (QWidget *item : m_column->builtRows()) {
        QWidget *divider = static_cast<Item *>(item)->divider;
        if (divider && !divider->isHidden())
            shown.append(divider);
    }
    return shown;
}

QWidget *SecurityAppRowList::makeItem(int index)
{
    const InstalledApp &app = m_apps.at(index);
    auto *item = new Item(new SecurityAppRow(m_model, app, hasPermissions(app)), m_style == Style::card);
    if (item->divider)
        item->divider->setVisible(index + 1 < m_apps.size());
    return item;
}

void SecurityAppRowList::updateItem(Item *item, int index)
{
    const InstalledApp &app = m_apps.at(index);
    item->row->setApp(app, hasPermissions(app));
    if (item->divider)
        item->divider->setVisible(index + 1 < m_apps.size());
}

bool SecurityAppRowList::hasPermissions(const InstalledApp &app) const
{
    return m_permissioned.contains(app.bundleID.value_or(QString()));
}

int SecurityAppRowList::shapeOf(int index) const
{
    const CodeSignature &signature = m_apps.at(index).signature;
    int failure = 0;
    if (signature.trust == CodeSignature::Trust::unreadable)
        failure = signature.checkFailure ? 2 + int(*signature.checkFailure) : 1;
    const bool button = SecurityAppRow::actionFor(signature, false) != SecurityAppRow::Action::none;
    const bool divided = m_style == Style::card && index + 1 < m_apps.size();
    return failure * 4 + (button ? 2 : 0) + (divided ? 1 : 0);
}
