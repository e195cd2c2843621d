#pragma once

#include "core/Records.h"

#include <QWidget>

class AppIcon;
class ElidedLabel;
class QLabel;
class RiskBadge;
class RowTag;

/// The heading of one grant: the app's icon (44 by 44), name and identifier, optionally the permission,
/// and on the trailing edge the risk badge with an optional "Needs review" tag. Takes the full width
/// offered and the height of its content; reads only the values it is given.
///
/// One accessibility element: label the app's name, value "<permission>, <risk word> risk".
class HeaderView final : public QWidget
{
    Q_OBJECT
public:
    explicit HeaderView(const Grant &grant, bool showsPermission = false, bool showsNeedsReview = false,
                        QWidget *parent = nullptr);

    /// Shows another grant, or the same one again (the icon's existence test runs again), in place.
    void setGrant(const Grant &grant, bool showsPermission, bool showsNeedsReview);

    /// The accessibility value of a grant's header.
    [[nodiscard]] static QString accessibilityValue(const Grant &grant);

private:
    AppIcon *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_identifier = nullptr;
    QLabel *m_permission = nullptr;
    RiskBadge *m_risk = nullptr;
    RowTag *m_needsReview = nullptr;
};
