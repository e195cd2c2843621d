#include "views/frame/InitialScanView.h"

#include "views/components/Accessibility.h"
#include "views/components/BusyIndicator.h"
#include "views/components/PlainLabel.h"

#include <QLabel>
#include <QVBoxLayout>

InitialScanView::InitialScanView(QWidget *parent) : QWidget(parent)
{
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(
        plainLabel(tr("Reading permissions"), TextStyle::Title2, QFont::DemiBold, StyleColor::Primary, this),
        0, Qt::AlignHCenter);
    texts->addWidget(plainLabel(tr("This should only take a moment."), TextStyle::Subheadline,
                                StyleColor::Secondary, this),
                     0, Qt::AlignHCenter);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(18);
    column->addStretch(1);
    column->addWidget(new BusyIndicator(32, this), 0, Qt::AlignHCenter);
    column->addLayout(texts);
    column->addStretch(1);

    Accessibility::setElement(this, tr("Reading permissions"), tr("Scan in progress"));
}
