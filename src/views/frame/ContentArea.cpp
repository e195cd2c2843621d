#include "views/frame/ContentArea.h"

#include "model/AppConfig.h"
#include "model/AppModel.h"
#include "views/frame/PlaceholderPage.h"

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
    if (m_shown == item)
        return;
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
    if (item == SidebarItem::global)
        return new OverviewPlaceholder(m_model, this);
    if (item == SidebarItem::extensions && !AppConfig::extensionsEnabled()) {
        // Without extensions the page does not exist: an empty view that moves on to the Apps page.
        QTimer::singleShot(0, this, [this] { m_model.setViewMode(SidebarItem::apps); });
        return new QWidget(this);
    }
    return new PlaceholderPage(SidebarItems::title(item), SidebarItems::icon(item), this);
}
