#include "views/trusted/FullyTrustedSection.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "platform/TextOrder.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/AppNameElision.h"
#include "views/components/Buttons.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/PopoverFrame.h"
#include "views/components/ReadingOrder.h"
#include "views/components/Style.h"
#include "views/help/SheetParts.h"
#include "views/trusted/FullyTrustAppPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int rowSpacing = 8;
constexpr int textSpacing = 1;
constexpr int iconSide = 22;

} // namespace

FullyTrustedAppLabel::FullyTrustedAppLabel(const QString &appKey, QWidget *parent)
    : QWidget(parent), m_appKey(appKey)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);
    m_icon = new AppIcon(std::nullopt, this);
    m_icon->setFixedSize(iconSide, iconSide);
    layout->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    const QString shownKey = InvisibleCharacters::escaped(appKey);
    m_name = new ElidedLabel(shownKey, appNameElideMode(appKey, appKey), this);
    m_name->setFont(Style::font(TextStyle::Body));
    texts->addWidget(m_name);
    auto *key = new ElidedLabel(shownKey, Qt::ElideMiddle, this);
    key->setFont(Style::font(TextStyle::Caption2));
    setTextColor(key, StyleColor::Secondary);
    texts->addWidget(key);
    layout->addLayout(texts, 1);
    Accessibility::setElement(this, shownKey, shownKey);
}

void FullyTrustedAppLabel::setApp(const QString &name, const std::optional<QString> &iconPath)
{
    const QString shownName = InvisibleCharacters::escaped(name);
    m_name->setText(shownName);
    m_name->setElideMode(appNameElideMode(name, m_appKey));
    if (m_icon->path() != iconPath)
        m_icon->setPath(iconPath);
    if (accessibleName() != shownName)
        Accessibility::setElement(this, shownName, InvisibleCharacters::escaped(m_appKey));
}

QString FullyTrustedAppLabel::name() const
{
    return m_name->text();
}

FullyTrustedSection::FullyTrustedSection(AppModel &model, QWidget *parent)
    : FormSection(tr("Fully trusted apps"), parent), m_model(model)
{
    addRow(formCaption(tr("Fully trusted apps stay trusted and never trigger permission notifications, even "
                          "when they gain new permissions. Add or remove them only here.")));
    m_addButton = SheetParts::button(tr("Add an app…"), nullptr);
    connect(m_addButton, &QPushButton::clicked, this, &FullyTrustedSection::openPicker);
    addRow(m_addButton);
    // The row removed by its own Remove hands the focus to the section's button below the rows, not to
    // another row's Remove, which the next Space would press.
    ReadingOrder::setFocusHeir(this, m_addButton);
    refresh();
}

FullyTrustedSection::~FullyTrustedSection()
{
    // The popover dies with its button, after this object's members: it must not call back then.
    if (m_popover)
        m_popover->disconnect(this);
}

void FullyTrustedSection::refresh()
{
    const QSet<QString> &fullyTrusted = m_model.fullyTrustedAppKeys();
    QStringList keys(fullyTrusted.cbegin(), fullyTrusted.cend());
    // A fixed starting order, so apps whose names compare equal do not swap places between refreshes.
    keys.sort();
    QHash<QString, QString> names;
    for (const QString &key : std::as_const(keys))
        names.insert(key, m_model.displayName(key));
    std::stable_sort(keys.begin(), keys.end(), [&names](const QString &a, const QString &b) {
        return TextOrder::compareLocalizedCaseInsensitive(names.value(a), names.value(b)) < 0;
    });

    for (auto row = m_rows.begin(); row != m_rows.end();) {
        if (fullyTrusted.contains(row.key())) {
            ++row;
            continue;
        }
        removeRow(row->row);
        row = m_rows.erase(row);
    }
    const QList<AppGroup> groups = m_model.appGroups();
    const QList<Grant> granted = m_model.grantedGrants();
    // Rows: the caption, the apps, then the add button.
    for (int index = 0; index < keys.size(); ++index) {
        const QString &key = keys.at(index);
        const int position = 1 + index;
        auto existing = m_rows.constFind(key);
        Row row;
        if (existing != m_rows.cend()) {
            row = *existing;
            if (rowAt(position) != row.row)
                moveRow(row.row, position);
        } else {
            row.label = new FullyTrustedAppLabel(key);
            row.remove = makeSmallButton(tr("Remove"));
            connect(row.remove, &QPushButton::clicked, this, [this, key] { m_model.removeFullyTrusted(key); });
            row.row = insertRow(position, row.label, row.remove);
            m_rows.insert(key, row);
        }
        row.label->setApp(names.value(key), iconPath(key, groups, granted));
    }
    m_order = keys;

    if (m_picker)
        m_picker->refresh();
}

QStringList FullyTrustedSection::listedKeys() const
{
    return m_order;
}

FullyTrustedAppLabel *FullyTrustedSection::appLabel(const QString &appKey) const
{
    return m_rows.value(appKey).label;
}

QPushButton *FullyTrustedSection::removeButton(const QString &appKey) const
{
    return m_rows.value(appKey).remove;
}

FullyTrustAppPicker *FullyTrustedSection::picker() const
{
    return m_picker;
}

std::optional<QString> FullyTrustedSection::iconPath(const QString &appKey, const QList<AppGroup> &groups,
                                                     const QList<Grant> &granted)
{
    for (const AppGroup &group : groups) {
        if (group.id == appKey) {
            if (group.path)
                return group.path;
            break;
        }
    }
    for (const Grant &grant : granted) {
        if (grant.app.bestIdentifier() == appKey)
            return grant.app.path;
    }
    return std::nullopt;
}

void FullyTrustedSection::openPicker()
{
    if (m_showPicker)
        return;
    // A new picker for each opening, so its search starts empty.
    auto *popover = new PopoverFrame(m_addButton);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picker = new FullyTrustAppPicker(m_model, popover);
    layout->addWidget(m_picker);
    connect(popover, &PopoverFrame::closed, this, [this, popover] {
        m_showPicker = false;
        popover->deleteLater();
    });
    m_popover = popover;
    m_showPicker = true;
    popover->present();
    m_picker->searchField()->setFocus(Qt::PopupFocusReason);
}
