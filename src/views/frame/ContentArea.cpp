#include "views/frame/ContentArea.h"

#include "model/AppConfig.h"
#include "model/AppModel.h"
#include "views/frame/GlobalView.h"
#include "views/frame/PlaceholderPage.h"
#include "views/help/LearnView.h"

#include <QTimer>
#include <QVBoxLayout>

ContentArea::ContentArea(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    refresh();
}

void ContentArea::refresh()
{
    const SidebarItem item = m_model.viewMode();
    if (m_shown == item) {
        refreshIfRefreshable(m_page);
        return;
    }
    m_shown = item;
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = makePage(item);
    m_layout->addWidget(m_page, 1);
    if (isVisible())
        m_page->show();
}

QWidget *ContentArea::makePage(SidebarItem item)
{
    switch (item) {
    case SidebarItem::global:
        return makeOverviewPage();
    case SidebarItem::apps:
        return makeAppsPage();
    case SidebarItem::permissions:
        return makePermissionsPage();
    case SidebarItem::securityCheckup:
        return makeAppIdentityPage();
    case SidebarItem::extensions:
        return makeExtensionsPage();
    case SidebarItem::recentChanges:
    case SidebarItem::needsAttention:
        return makeReviewPage();
    case SidebarItem::highRisk:
        return makeHighRiskPage();
    case SidebarItem::trusted:
        return makeTrustedPage();
    case SidebarItem::learn:
        return makeLearnPage();
    case SidebarItem::settings:
        return makeSettingsPage();
    }
    return placeholder(item);
}

QWidget *ContentArea::makeOverviewPage()
{
    return new GlobalView(m_model, this);
}

QWidget *ContentArea::makeAppsPage()
{
    return placeholder(SidebarItem::apps);
}

QWidget *ContentArea::makePermissionsPage()
{
    return placeholder(SidebarItem::permissions);
}

QWidget *ContentArea::makeAppIdentityPage()
{
    return placeholder(SidebarItem::securityCheckup);
}

QWidget *ContentArea::makeExtensionsPage()
{
    if (!AppConfig::extensionsEnabled()) {
        // Without extensions the page does not exist: an empty view that moves on to the Apps page.
        QTimer::singleShot(0, this, [this] { m_model.setViewMode(SidebarItem::apps); });
        return new QWidget(this);
    }
    return placeholder(SidebarItem::extensions);
}

QWidget *ContentArea::makeReviewPage()
{
    return placeholder(m_model.viewMode());
}

QWidget *ContentArea::makeHighRiskPage()
{
    return placeholder(SidebarItem::highRisk);
}

QWidget *ContentArea::makeTrustedPage()
{
    return placeholder(SidebarItem::trusted);
}

QWidget *ContentArea::makeLearnPage()
{
    return new LearnView(m_model, HelpTexts::processEdition(), this);
}

QWidget *ContentArea::makeSettingsPage()
{
    return placeholder(SidebarItem::settings);
}

QWidget *ContentArea::placeholder(SidebarItem item)
{
    return new PlaceholderPage(SidebarItems::title(item), SidebarItems::icon(item), this);
}
