#include "views/help/OnboardingView.h"

#include "model/AppModel.h"
#include "views/components/ExplicitTexts.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/help/HelpTexts.h"
#include "views/help/SheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OnboardingView::OnboardingView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent)
    : QDialog(parent), m_model(model), m_completedBefore(model.hasCompletedOnboarding())
{
    const QString title = explicitText(ExplicitText::WelcomeTitle);
    SheetParts::prepare(this, title, fixedSize);
    // No close button in the title bar: the welcome ends with "Get Started" alone.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);

    column->addWidget(new SymbolView(u"checklist"_s, Style::color(StyleColor::Accent), 40, this), 0,
                      Qt::AlignHCenter);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    QLabel *titleLabel = SheetParts::title(title, this);
    titleLabel->setAlignment(Qt::AlignHCenter);
    heading->addWidget(titleLabel);
    QLabel *subtitle = SheetParts::intro(explicitText(ExplicitText::OnboardingSubtitle), this);
    subtitle->setAlignment(Qt::AlignHCenter);
    heading->addWidget(subtitle);
    column->addLayout(heading);

    auto *points = new QVBoxLayout;
    points->setSpacing(12);
    m_points = SheetParts::addPoints(points, HelpTexts::welcomePoints(edition), this);
    column->addLayout(points);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    if (!edition.appStoreMode) {
        m_fullDiskAccess = SheetParts::button(tr("Open Full Disk Access settings"), this);
        buttons->addWidget(m_fullDiskAccess);
        connect(m_fullDiskAccess, &QPushButton::clicked, this,
                [this] { m_model.openFullDiskAccessSettings(); });
    }
    buttons->addStretch(1);
    m_getStarted = SheetParts::closingButton(tr("Get Started"), this);
    buttons->addWidget(m_getStarted);
    column->addLayout(buttons);
    connect(m_getStarted, &QPushButton::clicked, this, [this] {
        m_model.setHasCompletedOnboarding(true);
        m_model.setIsShowingOnboarding(false);
    });
    m_getStarted->setFocus();
}

void OnboardingView::reject()
{
    if (m_completedBefore)
        QDialog::reject();
}
