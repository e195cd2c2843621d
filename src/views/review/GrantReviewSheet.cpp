#include "views/review/GrantReviewSheet.h"

#include "model/AppModel.h"
#include "views/browse/JournalEditor.h"
#include "views/components/Buttons.h"
#include "views/components/HeaderView.h"
#include "views/components/Style.h"
#include "views/help/SheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int padding = 24;
constexpr int spacing = 16;
} // namespace

GrantReviewSheet::GrantReviewSheet(AppModel &model, const Grant &grant, QWidget *parent)
    : QDialog(parent), m_model(model), m_grant(grant)
{
    const QString title = tr("Review Permission");
    SheetParts::prepare(this, title, fixedSize);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto *titleBar = new QHBoxLayout;
    titleBar->addWidget(SheetParts::title(title, this), 0, Qt::AlignVCenter);
    titleBar->addStretch(1);
    m_done = SheetParts::closingButton(tr("Done"), this);
    titleBar->addWidget(m_done, 0, Qt::AlignVCenter);
    column->addLayout(titleBar);

    m_header = new HeaderView(grant, true, model.permissionNeedsReview(grant), this);
    column->addWidget(m_header);
    m_journal = new JournalEditor(model, grant, this);
    column->addWidget(m_journal);
    column->addStretch(1);

    m_settings = SheetParts::button(tr("Manage in Privacy Settings"), this);
    setButtonSymbol(m_settings, u"arrow.up.forward.app"_s, Style::color(StyleColor::Primary));
    column->addWidget(m_settings, 0, Qt::AlignLeft);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // Return closes the sheet until the user writes in the note, where it starts a new line.
    m_done->setFocus();
    // Opening the settings leaves the sheet where it is.
    connect(m_settings, &QPushButton::clicked, this,
            [this] { m_model.openPermissionSettings(m_grant.service); });
}

void GrantReviewSheet::refresh()
{
    m_header->setGrant(m_grant, true, m_model.permissionNeedsReview(m_grant));
    m_journal->refresh();
}
