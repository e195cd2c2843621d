#include "views/identity/SecurityAppRow.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "platform/Workspace.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/Buttons.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/identity/SignatureTexts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowSpacing = 9;
constexpr int verticalPadding = 3;
constexpr int iconSide = 28;
constexpr int textSpacing = 2;
constexpr int minimumGap = 8;
constexpr int actionSlotWidth = 104;

/// What the action button says and does for assistive technology and the hover help.
struct ActionLook
{
    QString title;
    QString help;
    QString accessibilityLabel;
    QString hint;
};

template <typename Action> void addItem(QMenu &menu, const QString &text, Action action)
{
    QAction *item = menu.addAction(text);
    QObject::connect(item, &QAction::triggered, item, std::move(action));
}

} // namespace

SecurityAppRow::SecurityAppRow(AppModel &model, const InstalledApp &app, bool hasPermissions, QWidget *parent)
    : QWidget(parent), m_model(model), m_app(app), m_hasPermissions(hasPermissions)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(rowSpacing);

    m_icon = new AppIcon(app.path, this);
    m_icon->setFixedSize(iconSide, iconSide);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    m_textBlock = new QWidget(this);
    auto *text = new QVBoxLayout(m_textBlock);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(textSpacing);
    m_name = new ElidedLabel(InvisibleCharacters::escaped(app.name), Qt::ElideRight, m_textBlock);
    m_name->setFont(Style::font(TextStyle::Body));
    setTextColor(m_name, StyleColor::Primary);
    m_signer = new ElidedLabel(QString(), Qt::ElideMiddle, m_textBlock);
    m_signer->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_signer, StyleColor::Secondary);
    text->addWidget(m_name);
    text->addWidget(m_signer);
    Accessibility::setElement(m_textBlock, InvisibleCharacters::escaped(app.name));
    row->addWidget(m_textBlock, 1, Qt::AlignVCenter);

    // The row's spacing stands on both sides of the spacer; the layout puts it once beside a fixed space.
    row->addSpacing(minimumGap + rowSpacing);
    auto *slot = new QWidget(this);
    slot->setFixedWidth(actionSlotWidth);
    auto *slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addStretch(1);
    m_button = makeSmallButton(QString(), slot);
    slotLayout->addWidget(m_button);
    row->addWidget(slot, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, &SecurityAppRow::onAction);

    rowContextMenu(this, [this](QMenu &menu) { fillContextMenu(menu); });
    render();
}

void SecurityAppRow::setApp(const InstalledApp &app, bool hasPermissions)
{
    if (app == m_app && hasPermissions == m_hasPermissions) {
        refresh();
        return;
    }
    const bool pathChanged = app.path != m_app.path;
    m_app = app;
    m_hasPermissions = hasPermissions;
    if (pathChanged)
        m_icon->setPath(app.path);
    else
        m_icon->refresh();
    render();
}

void SecurityAppRow::refresh()
{
    m_icon->refresh();
    render();
}

bool SecurityAppRow::isRecognized() const
{
    const std::optional<QString> key = m_app.securityKey();
    return key && m_model.securityTrustedApps().contains(*key);
}

SecurityAppRow::Action SecurityAppRow::actionFor(const CodeSignature &signature, bool isRecognized)
{
    if (signature.canBeRecognized())
        return isRecognized ? Action::unmark : Action::recognize;
    if (signature.trust == CodeSignature::Trust::invalid)
        return Action::showInFinder;
    return Action::none;
}

QString SecurityAppRow::accessibilityValue(const CodeSignature &signature, bool isRecognized)
{
    if (isRecognized)
        return u"Recognized by you"_s;
    if (signature.isTrustworthy())
        return u"Identified"_s;
    return signerText(signature);
}

void SecurityAppRow::render()
{
    const CodeSignature &signature = m_app.signature;
    const bool recognized = isRecognized();
    const bool unreadable = signature.trust == CodeSignature::Trust::unreadable;

    const QString name = InvisibleCharacters::escaped(m_app.name);
    m_name->setText(name);
    const QString signer = signerText(signature);
    m_signer->setText(signer);
    m_signer->setMaximumLineCount(unreadable ? 2 : 1);
    quickHoverHelp(m_signer, unreadable ? identityFailureHelp(signature) : signer);
    if (m_textBlock->accessibleName() != name)
        m_textBlock->setAccessibleName(name);
    Accessibility::setValue(m_textBlock, accessibilityValue(signature, recognized));

    m_action = actionFor(signature, recognized);
    ActionLook look;
    switch (m_action) {
    case Action::none:
        break;
    case Action::recognize:
        look = {tr("Recognize"), u"I recognize this exact app identity"_s, tr("Recognize %1").arg(name),
                tr("Remembers this exact app identity as recognized")};
        break;
    case Action::unmark:
        look = {tr("Unmark"), u"Flag this app again"_s, tr("Unmark %1 as recognized").arg(name),
                tr("Returns this app to the review list")};
        break;
    case Action::showInFinder:
        look = {tr("Show in Finder"), u"Locate the app so you can update, reinstall, or remove it"_s,
                tr("Show %1 in Finder").arg(name), QString()};
        break;
    }
    m_button->setVisible(m_action != Action::none);
    if (m_button->text() != look.title)
        m_button->setText(look.title);
    quickHoverHelp(m_button, look.help);
    if (m_button->accessibleName() != look.accessibilityLabel)
        m_button->setAccessibleName(look.accessibilityLabel);
    if (Accessibility::hint(m_button) != look.hint)
        Accessibility::setHint(m_button, look.hint);
}

void SecurityAppRow::onAction()
{
    switch (m_action) {
    case Action::none:
        return;
    case Action::recognize:
    case Action::unmark:
        m_model.toggleSecurityTrust(m_app);
        return;
    case Action::showInFinder:
        revealInFinder();
        return;
    }
}

void SecurityAppRow::revealInFinder()
{
    m_model.workspace().revealInFileManager(m_app.path);
}

void SecurityAppRow::fillContextMenu(QMenu &menu)
{
    // The items hold copies: a click may move the row to another group, which replaces it.
    AppModel &model = m_model;
    if (m_hasPermissions) {
        addItem(menu, tr("Show its permissions"), [&model, bundleID = m_app.bundleID] {
            if (bundleID)
                model.showApp(*bundleID);
        });
    }
    if (m_app.signature.checkFailure != CodeSignature::CheckFailure::notFound) {
        addItem(menu, tr("Show in Finder"),
                [&model, path = m_app.path] { model.workspace().revealInFileManager(path); });
    }
    if (m_app.signature.canBeRecognized()) {
        addItem(menu, isRecognized() ? tr("Unmark as recognized") : tr("Mark as recognized"),
                [&model, app = m_app] { model.toggleSecurityTrust(app); });
    }
}
