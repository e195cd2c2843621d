#include "views/help/CleanupHelpView.h"

#include "model/AppModel.h"
#include "views/help/HelpTexts.h"
#include "views/help/SheetParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

CleanupHelpView::CleanupHelpView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent)
    : QDialog(parent)
{
    const QString title = tr("Removing leftover permissions");
    SheetParts::prepare(this, title, fixedSize);

    QVBoxLayout *column = SheetParts::headedColumn(
        this, title,
        tr("When you delete an app, macOS keeps its privacy permissions in a protected database. Deleting "
           "the app's files doesn't remove these records because they're database entries, not files. "
           "Here's how to clear the leftovers, easiest first."));

    // Only the steps scroll when they are taller than the room left; header and buttons stay in place.
    m_stepsArea = new QScrollArea(this);
    m_stepsArea->setFrameShape(QFrame::NoFrame);
    m_stepsArea->setWidgetResizable(true);
    m_stepsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stepsArea->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_stepsArea);
    content->setAutoFillBackground(false);
    auto *steps = new QVBoxLayout(content);
    steps->setContentsMargins(0, 2, 0, 2);
    steps->setSpacing(14);
    m_steps = SheetParts::addPoints(steps, HelpTexts::cleanupSteps(edition), content);
    steps->addStretch(1);
    m_stepsArea->setWidget(content);
    column->addWidget(m_stepsArea, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *privacy = SheetParts::button(tr("Open Privacy Settings"), this);
    QPushButton *done = SheetParts::closingButton(tr("Done"), this);
    buttons->addWidget(privacy);
    buttons->addStretch(1);
    buttons->addWidget(done);
    column->addLayout(buttons);

    connect(privacy, &QPushButton::clicked, this, [&model] { model.openPrivacySettings(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    done->setFocus();
}
