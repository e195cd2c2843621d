#include "views/frame/ActionBar.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/QuickHoverHelp.h"
#include "views/frame/BackButton.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

ActionBar::ActionBar(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    m_back = makeBackButton(this);
    quickHoverHelp(m_back, u"Return to the overview"_s, QuickHoverHelpPlacement::Below);
    Accessibility::setHint(m_back, tr("Returns to Overview"));
    row->addWidget(m_back);
    row->addStretch(1);
    connect(m_back, &QPushButton::clicked, this, &ActionBar::onBack);
}

void ActionBar::onBack()
{
    m_model.setFocusedReturnDestination(SidebarItem::global);
    m_model.setIsFullView(false);
    m_model.setViewMode(SidebarItem::global);
}
