#include "views/browse/AppExtensionRow.h"

#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Capsule.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EnabledStatePill.h"
#include "views/components/PlainLabel.h"
#include "views/components/Symbols.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

constexpr int rowSpacing = 10;
constexpr int rowVerticalPadding = 2;
constexpr int textSpacing = 1;
constexpr int symbolFrameWidth = 18;
constexpr int symbolSize = 14;
constexpr int minimumGap = 8;

} // namespace

AppExtensionRow::AppExtensionRow(const InstalledExtension &extension, QWidget *parent) : QWidget(parent)
{
    m_symbol = new SymbolView(QString(), Style::color(StyleColor::Secondary), symbolSize, this);
    m_symbol->setFixedWidth(symbolFrameWidth);
    // Read with the row's texts, one by one: the row adds no element of its own.
    m_symbol->setReadAloud(true);
    m_kind = plainLabel({}, TextStyle::Subheadline, QFont::Medium, StyleColor::Primary, this);
    m_bundleID = new ElidedLabel({}, Qt::ElideMiddle, this);
    m_bundleID->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_bundleID, StyleColor::Secondary);
    m_state = new CapsuleLabel({}, this);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addWidget(m_kind);
    texts->addWidget(m_bundleID);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, rowVerticalPadding, 0, rowVerticalPadding);
    row->setSpacing(rowSpacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addSpacing(minimumGap);
    row->addWidget(m_state, 0, Qt::AlignVCenter);

    setExtension(extension);
}

void AppExtensionRow::setExtension(const InstalledExtension &extension)
{
    m_extension = extension;
    m_symbol->setName(extensionTypeSymbol(extension.typeLabel));
    m_kind->setText(InvisibleCharacters::escaped(extension.typeLabel));
    m_bundleID->setText(InvisibleCharacters::escaped(extension.extensionBundleID));
    const CapsuleSpec pill = enabledStateCapsule(extension.isEnabled);
    if (pill != m_state->spec())
        m_state->setSpec(pill);
}
