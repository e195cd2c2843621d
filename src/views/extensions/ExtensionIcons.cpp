#include "views/extensions/ExtensionIcons.h"

#include "views/components/Style.h"
#include "views/components/Symbols.h"

using namespace Qt::StringLiterals;

QWidget *appIconView(const std::optional<QString> &appPath, int side, QWidget *parent)
{
    Q_UNUSED(appPath);
    auto *icon = new SymbolView(u"app.dashed"_s, Style::color(StyleColor::Secondary), side, parent);
    icon->setFixedSize(side, side);
    return icon;
}
