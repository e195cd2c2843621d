#include "views/components/CentredText.h"

#include <QHBoxLayout>
#include <QLabel>

QHBoxLayout *centredTextRow(QLabel *label, int maximumWidth, int sideMargin)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setMaximumWidth(maximumWidth);
    // Only the horizontal policy changes: the label's own policy says its height follows its width.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    label->setSizePolicy(policy);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->setSpacing(0);
    // No alignment on the label: an aligned item is cut to the label's own width guess. The label grows
    // first, up to its maximum; the two equal spacers share what is left, so it stays centred.
    row->addStretch(0);
    row->addWidget(label, 1);
    row->addStretch(0);
    return row;
}
