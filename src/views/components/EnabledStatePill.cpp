#include "views/components/EnabledStatePill.h"

#include <QCoreApplication>

CapsuleSpec enabledStateCapsule(bool isEnabled)
{
    CapsuleSpec spec;
    spec.text = isEnabled ? QCoreApplication::translate("EnabledStatePill", "Enabled")
                          : QCoreApplication::translate("EnabledStatePill", "Disabled");
    spec.tint = Style::color(isEnabled ? StyleColor::Green : StyleColor::Secondary);
    spec.weight = QFont::Medium;
    spec.padding = QMargins(8, 3, 8, 3);
    spec.fillOpacity = 0.16;
    return spec;
}
