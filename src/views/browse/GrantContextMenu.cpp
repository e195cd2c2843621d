/*
 * Gives browsing rows context menus that are filled afresh each time they open. A row's menu lives
 * in a RowContextMenu child object of the row, which later calls find again by type and reuse,
 * replacing only the fill function it keeps. The fill functions read the model when they run and
 * add only the items whose conditions pass. Each item either calls the model at once or sets a
 * pending action through askForConfirmation. buildContextMenu runs the same fill into an
 * unparented menu without showing it.
 */
#include "views/browse/GrantContextMenu.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/KeyboardContextMenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Gives the free functions here tr() under the GrantContextMenu translation context.
struct MenuText
{
    Q_DECLARE_TR_FUNCTIONS(GrantContextMenu)
};

/// The menu of one row: how to fill it, replaced whenever the row applies a menu again.
class RowContextMenu final : public QObject
{
    Q_OBJECT
public:
    using Fill = std::function<void(QMenu &)>;

    // Parented to the row, so it is deleted with it; the row's request signal carries the position
    // the menu opens at.
    explicit RowContextMenu(QWidget *row) : QObject(row), m_row(row)
    {
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, &RowContextMenu::open);
        KeyboardContextMenu::forRow(*row);
    }

    // Only direct children are searched, so the menu of a nested row is not taken for its
    // parent's.
    static RowContextMenu *of(QWidget *row)
    {
        return row->findChild<RowContextMenu *>({}, Qt::FindDirectChildrenOnly);
    }

    // Reusing the existing object keeps one connection per row; a second object would open a
    // second menu on the same request.
    static void apply(QWidget *row, Fill fill)
    {
        RowContextMenu *menu = of(row);
        if (!menu)
            menu = new RowContextMenu(row);
        menu->m_fill = std::move(fill);
    }

    // The caller owns the returned menu, which has no parent.
    [[nodiscard]] std::unique_ptr<QMenu> build() const
    {
        auto menu = std::make_unique<QMenu>();
        m_fill(*menu);
        return menu;
    }

private:
    // WA_DeleteOnClose frees the menu once it closes, and popup returns without blocking; an empty
    // menu is deleted unshown.
    void open(const QPoint &position)
    {
        auto *menu = new QMenu(m_row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        m_fill(*menu);
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(m_row->mapToGlobal(position));
    }

    // Not owned: the row owns this object and outlives it.
    QWidget *m_row;
    Fill m_fill;
};

// The item is the connection's context, so the slot is dropped when the item goes with its menu.
template <typename Action> void addItem(QMenu &menu, const QString &text, Action action)
{
    QAction *item = menu.addAction(text);
    QObject::connect(item, &QAction::triggered, item, std::move(action));
}

// The trash item needs both the advanced-actions switch and the model's permission for this grant.
bool canTrash(const AppModel &model, const Grant &grant)
{
    return model.advancedActionsEnabled() && model.canMoveToTrash(grant);
}

// Selects the grant before copying, then reports the copy through the action message.
void copyAppDetails(AppModel &model, const Grant &grant)
{
    model.setSelectedGrantID(grant.id());
    model.copyToClipboard(appSupportDetails(grant));
    model.setActionMessage(MenuText::tr("App details copied for support."));
}

} // namespace

// A grant whose app or file is missing cannot be disabled, even when its permission can be reset.
bool canDisablePermission(const AppModel &model, const Grant &grant)
{
    return model.canResetPermission(grant) && !model.isMissingAppOrFile(grant);
}

void askForConfirmation(AppModel &model, const Grant &grant, PendingGrantAction::Kind kind)
{
    model.setSelectedGrantID(grant.id());
    model.setPendingAction(PendingGrantAction{kind, grant});
}

// Each slot copies the grant but holds the model by reference, so the model must outlive the menu.
void fillGrantContextMenu(QMenu &menu, AppModel &model, const Grant &grant)
{
    if (canDisablePermission(model, grant)) {
        addItem(menu, MenuText::tr("Disable Permission…"), [&model, grant] {
            askForConfirmation(model, grant, PendingGrantAction::Kind::resetPermission);
        });
    }
    addItem(menu, MenuText::tr("Open in Privacy Settings"),
            [&model, service = grant.service] { model.openPermissionSettings(service); });
    if (model.canReveal(grant))
        addItem(menu, MenuText::tr("Show in Finder"), [&model, grant] { model.revealInFinder(grant); });
    menu.addSeparator();
    addItem(menu, MenuText::tr("Copy Details for Support"),
            [&model, grant] { model.copySupportDetails(grant); });
    if (canTrash(model, grant)) {
        menu.addSeparator();
        addItem(menu, MenuText::tr("Move App/File to Trash…"),
                [&model, grant] { askForConfirmation(model, grant, PendingGrantAction::Kind::moveToTrash); });
    }
}

void fillAppContextMenu(QMenu &menu, AppModel &model, const std::optional<Grant> &grant)
{
    // No grant leaves the menu empty, and open then discards it.
    if (!grant)
        return;
    const QString appKey = grant->app.bestIdentifier();
    // A fully trusted key gets a disabled label instead of the trust toggle.
    if (model.fullyTrustedAppKeys().contains(appKey)) {
        menu.addAction(MenuText::tr("Fully trusted ✓"))->setEnabled(false);
    } else {
        const QString text =
            model.isTrusted(appKey) ? MenuText::tr("Remove Trusted mark") : MenuText::tr("Mark as Trusted");
        addItem(menu, text, [&model, appKey] { model.toggleTrust(appKey); });
    }
    menu.addSeparator();
    if (model.canReveal(*grant))
        addItem(menu, MenuText::tr("Show in Finder"),
                [&model, grant = *grant] { model.revealInFinder(grant); });
    addItem(menu, MenuText::tr("Copy App Details for Support"),
            [&model, grant = *grant] { copyAppDetails(model, grant); });
    if (canTrash(model, *grant)) {
        menu.addSeparator();
        addItem(menu, MenuText::tr("Move App to Trash…"), [&model, grant = *grant] {
            askForConfirmation(model, grant, PendingGrantAction::Kind::moveToTrash);
        });
    }
}

void fillPermissionContextMenu(QMenu &menu, AppModel &model, const QString &service,
                               const std::optional<Grant> &grant)
{
    // Unlike the grant menu, only a permission that is granted can be disabled from here.
    if (grant && grant->isGranted() && canDisablePermission(model, *grant)) {
        addItem(menu, MenuText::tr("Disable Permission…"), [&model, grant = *grant] {
            askForConfirmation(model, grant, PendingGrantAction::Kind::resetPermission);
        });
    }
    // The service is passed separately, so this item appears even when there is no grant.
    addItem(menu, MenuText::tr("Open in Privacy Settings"),
            [&model, service] { model.openPermissionSettings(service); });
    if (grant) {
        addItem(menu, MenuText::tr("Copy Details for Support"),
                [&model, grant = *grant] { model.copySupportDetails(grant); });
    }
}

// For a grant without a path this gives two lines, "App: …" and "Identifier: …", with no line feed
// after the second.
QString appSupportDetails(const Grant &grant)
{
    QStringList lines{u"App: "_s + InvisibleCharacters::escaped(grant.app.bestDisplayName()),
                      u"Identifier: "_s + InvisibleCharacters::escaped(grant.app.bestIdentifier())};
    if (grant.app.path)
        lines.append(u"Location: "_s + InvisibleCharacters::escaped(*grant.app.path));
    return lines.join(u'\n');
}

void grantContextMenu(QWidget *row, AppModel &model, const Grant &grant)
{
    // The grant is copied now; the row's next call replaces it with the current one.
    RowContextMenu::apply(row, [&model, grant](QMenu &menu) { fillGrantContextMenu(menu, model, grant); });
}

void appContextMenu(QWidget *row, AppModel &model, const std::optional<Grant> &grant)
{
    RowContextMenu::apply(row, [&model, grant](QMenu &menu) { fillAppContextMenu(menu, model, grant); });
}

void permissionContextMenu(QWidget *row, AppModel &model, const QString &service,
                           const std::optional<Grant> &grant)
{
    RowContextMenu::apply(row, [&model, service, grant](QMenu &menu) {
        fillPermissionContextMenu(menu, model, service, grant);
    });
}

void rowContextMenu(QWidget *row, std::function<void(QMenu &)> fill)
{
    RowContextMenu::apply(row, std::move(fill));
}

// Null when no menu function was ever applied to the row.
std::unique_ptr<QMenu> buildContextMenu(QWidget *row)
{
    const RowContextMenu *menu = RowContextMenu::of(row);
    return menu ? menu->build() : nullptr;
}

#include "GrantContextMenu.moc"
