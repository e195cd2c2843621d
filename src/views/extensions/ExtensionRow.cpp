#include "views/extensions/ExtensionRow.h"

#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "platform/Workspace.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/Buttons.h"
#include "views/components/Capsule.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EnabledStatePill.h"
#include "views/components/KeyboardContextMenu.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 12;
constexpr int verticalPadding = 6;
constexpr int textSpacing = 2;
constexpr int symbolPadding = 3;
constexpr int minimumGap = 8;

} // namespace

ExtensionRow::ExtensionRow(const InstalledExtension &ext, ExtensionGrouping mode, Workspace &workspace,
                           std::function<void()> onOpenSettings, QWidget *parent)
    : QWidget(parent), m_ext(ext), m_mode(mode), m_workspace(workspace),
      m_onOpenSettings(std::move(onOpenSettings))
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    m_row->setSpacing(spacing);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    m_title = plainLabel(QString(), TextStyle::Subheadline, QFont::Medium, StyleColor::Primary, this);
    m_title->setWordWrap(true);
    m_subtitle = new ElidedLabel(QString(), Qt::ElideMiddle, this);
    m_subtitle->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_subtitle, StyleColor::Secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_row->addSpacing(minimumGap);
    m_pill = new CapsuleLabel(enabledStateCapsule(ext.isEnabled), this);
    m_row->addWidget(m_pill, 0, Qt::AlignVCenter);

    showIcon();
    showTexts();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu *menu = makeContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(position));
    });
    KeyboardContextMenu::forRow(*this);
}

ExtensionRow::Texts ExtensionRow::texts(const InstalledExtension &ext, ExtensionGrouping mode)
{
    const QString name = InvisibleCharacters::escaped(ext.displayName);
    const QString kind = InvisibleCharacters::escaped(ext.typeLabel);
    const QString identifier = InvisibleCharacters::escaped(ext.extensionBundleID);
    if (mode == ExtensionGrouping::byExtension)
        return {name, identifier};
    if (ext.parentAppPath)
        return {kind, identifier};
    return {name, kind + u" · "_s + identifier};
}

void ExtensionRow::setExtension(const InstalledExtension &ext)
{
    if (ext == m_ext)
        return;
    const bool iconChanged = m_mode == ExtensionGrouping::byApp ? ext.typeLabel != m_ext.typeLabel
                                                                : ext.parentAppPath != m_ext.parentAppPath;
    m_ext = ext;
    if (iconChanged)
        showIcon();
    showTexts();
    m_pill->setSpec(enabledStateCapsule(ext.isEnabled));
}

void ExtensionRow::showIcon()
{
    delete m_icon;
    if (m_mode == ExtensionGrouping::byApp) {
        auto *frame = new QWidget(this);
        frame->setFixedSize(iconSide, iconSide);
        auto *padded = new QHBoxLayout(frame);
        padded->setContentsMargins(symbolPadding, symbolPadding, symbolPadding, symbolPadding);
        const int symbolSide = iconSide - 2 * symbolPadding;
        auto *symbol = new SymbolView(extensionTypeSymbol(m_ext.typeLabel),
                                      Style::color(StyleColor::Secondary), symbolSide, frame);
        // The kind's symbol is read with the row's texts (an app's icon is not).
        symbol->setReadAloud(true);
        padded->addWidget(symbol);
        m_icon = frame;
    } else {
        m_icon = new AppIcon(m_ext.parentAppPath, this);
        m_icon->setFixedSize(iconSide, iconSide);
    }
    m_row->insertWidget(0, m_icon, 0, Qt::AlignVCenter);
}

void ExtensionRow::showTexts()
{
    const Texts shown = texts(m_ext, m_mode);
    if (m_title->text() != shown.title) {
        m_title->setText(shown.title);
        // Named by its title where the keyboard's focus lands on it; its parts are read as before.
        Accessibility::setContainer(this, shown.title);
    }
    m_subtitle->setText(shown.subtitle);
}

QMenu *ExtensionRow::makeContextMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    // The actions hold copies of what they need: the row may be rebuilt while the menu is open.
    Workspace *workspace = &m_workspace;
    menu->addAction(literalButtonText(tr("Open in Login Items & Extensions")), menu,
                    [open = m_onOpenSettings] {
                        if (open)
                            open();
                    });
    if (m_ext.parentAppPath) {
        menu->addAction(literalButtonText(tr("Show App in Finder")), menu,
                        [workspace, path = *m_ext.parentAppPath] { workspace->revealInFileManager(path); });
    }
    menu->addSeparator();
    menu->addAction(
        literalButtonText(tr("Copy Extension Identifier")), menu,
        [workspace, identifier = m_ext.extensionBundleID] { workspace->copyToClipboard(identifier); });
    return menu;
}
