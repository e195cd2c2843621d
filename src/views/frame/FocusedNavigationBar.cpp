#include "views/frame/FocusedNavigationBar.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/QuickHoverHelp.h"
#include "views/frame/BackButton.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

FocusedNavigationBar::FocusedNavigationBar(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    m_back = makeBackButton(this);
    row->addWidget(m_back);
    row->addStretch(1);
    connect(m_back, &QPushButton::clicked, this, &FocusedNavigationBar::onBack);
    refresh();
}

QString FocusedNavigationBar::hoverText(const AppModel &model)
{
    const SidebarItem destination = model.focusedReturnDestination();
    // Hover texts are shown verbatim: the page title is appended as it stands.
    return destination == SidebarItem::global ? u"Return to the overview"_s
                                              : u"Return to "_s + SidebarItems::title(destination);
}

QString FocusedNavigationBar::accessibilityHint(const AppModel &model)
{
    const SidebarItem destination = model.focusedReturnDestination();
    return destination == SidebarItem::global ? tr("Returns to Overview")
                                              : tr("Returns to %1").arg(SidebarItems::title(destination));
}

void FocusedNavigationBar::refresh()
{
    quickHoverHelp(m_back, hoverText(m_model), QuickHoverHelpPlacement::Below);
    Accessibility::setHint(m_back, accessibilityHint(m_model));
}

void FocusedNavigationBar::onBack()
{
    const SidebarItem destination = m_model.focusedReturnDestination();
    m_model.setFocusedReturnDestination(SidebarItem::global);
    m_model.setIsFullView(false);
    m_model.setViewMode(destination);
}
