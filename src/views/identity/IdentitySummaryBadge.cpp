#include "views/identity/IdentitySummaryBadge.h"

namespace {
constexpr qreal fillOpacity = 0.12;
}

IdentitySummaryBadge::IdentitySummaryBadge(QWidget *parent) : CapsuleLabel({}, parent) {}

CapsuleSpec IdentitySummaryBadge::capsule(const QString &text, const QString &symbol, const QColor &tint)
{
    CapsuleSpec spec;
    spec.text = text;
    spec.tint = tint;
    spec.symbol = symbol;
    spec.textStyle = TextStyle::Subheadline;
    spec.weight = QFont::Medium;
    spec.padding = QMargins(10, 5, 10, 5);
    spec.fillOpacity = fillOpacity;
    return spec;
}

void IdentitySummaryBadge::setContent(const QString &text, const QString &symbol, const QColor &tint)
{
    setSpec(capsule(text, symbol, tint));
}
