#pragma once

#include "views/components/Capsule.h"

/// The tinted capsule that sums up the App Identity check: a symbol and a short text in the tint, in the
/// subheadline style and medium weight, padded 10 by 5 on the tint at 0.12. The text is shown as given
/// and is its accessibility label.
class IdentitySummaryBadge final : public CapsuleLabel
{
    Q_OBJECT
public:
    explicit IdentitySummaryBadge(QWidget *parent = nullptr);

    /// The capsule of `text` with `symbol` in `tint`.
    [[nodiscard]] static CapsuleSpec capsule(const QString &text, const QString &symbol, const QColor &tint);
    void setContent(const QString &text, const QString &symbol, const QColor &tint);
};
