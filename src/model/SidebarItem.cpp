#include "SidebarItem.h"

#include "AppConfig.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct PageInfo
{
    SidebarItem item;
    QStringView rawValue;
    QStringView title;
    QStringView icon;
};

constexpr std::array<PageInfo, 11> pages{{
    {SidebarItem::global, u"global", u"Global", u"globe"},
    {SidebarItem::apps, u"apps", u"Apps", u"square.grid.2x2"},
    {SidebarItem::permissions, u"permissions", u"Permissions", u"lock.shield"},
    {SidebarItem::securityCheckup, u"securityCheckup", u"App Identity", u"checkmark.shield"},
    {SidebarItem::extensions, u"extensions", u"Extensions", u"puzzlepiece.extension"},
    {SidebarItem::recentChanges, u"recentChanges", u"Recent changes", u"clock.arrow.circlepath"},
    {SidebarItem::needsAttention, u"needsAttention", u"Review", u"exclamationmark.triangle"},
    {SidebarItem::highRisk, u"highRisk", u"High risk", u"exclamationmark.shield"},
    {SidebarItem::trusted, u"trusted", u"Trusted", u"checkmark.seal"},
    {SidebarItem::learn, u"learn", u"Learn", u"book"},
    {SidebarItem::settings, u"settings", u"Settings", u"gearshape"},
}};

const PageInfo &info(SidebarItem item)
{
    return pages[static_cast<size_t>(item)];
}

} // namespace

size_t qHash(SidebarItem item, size_t seed) noexcept
{
    return qHash(info(item).rawValue, seed);
}

namespace SidebarItems {

const QList<SidebarItem> &allCases()
{
    static const QList<SidebarItem> cases = [] {
        QList<SidebarItem> list;
        for (const PageInfo &page : pages)
            list.append(page.item);
        return list;
    }();
    return cases;
}

QString rawValue(SidebarItem item)
{
    return info(item).rawValue.toString();
}

std::optional<SidebarItem> fromRawValue(const QString &text)
{
    for (const PageInfo &page : pages) {
        if (page.rawValue == text)
            return page.item;
    }
    return std::nullopt;
}

QString title(SidebarItem item)
{
    return info(item).title.toString();
}

QString icon(SidebarItem item)
{
    return info(item).icon.toString();
}

QList<SidebarItem> visibleCases(bool appStoreMode, bool extensionsEnabled)
{
    QList<SidebarItem> kept;
    for (SidebarItem item : allCases()) {
        if ((item == SidebarItem::highRisk && appStoreMode) || (item == SidebarItem::extensions && !extensionsEnabled))
            continue;
        kept.append(item);
    }
    if (!appStoreMode)
        return kept;
    QList<SidebarItem> ordered{SidebarItem::global, SidebarItem::securityCheckup};
    for (SidebarItem item : std::as_const(kept)) {
        if (item != SidebarItem::global && item != SidebarItem::securityCheckup)
            ordered.append(item);
    }
    return ordered;
}

QList<SidebarItem> visibleCases()
{
    return visibleCases(AppConfig::appStoreMode(), AppConfig::extensionsEnabled());
}

} // namespace SidebarItems
