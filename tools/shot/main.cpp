// tessivo-shot: the main window drawn offscreen to a PNG, after the first permission scan and the
// installed-app check, in one mode and on one page, with a search typed, a grant selected and a sheet raised
// on request; and the window's texts as a list, for reading a page's exact words. Runs the program's own
// services on its own throwaway state: settings in memory (the welcome already seen), a temporary data
// folder unless one is given (to show changes against a baseline an earlier run wrote), no notifications,
// no update feed.

#include "app/ApplicationServices.h"
#include "app/MainWindow.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "platform/UserDefaults.h"
#include "views/components/SearchField.h"
#include "views/components/Style.h"
#include "views/components/VisibleTexts.h"
#include "views/frame/ContentView.h"
#include "views/help/LearnView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int scanWaitMilliseconds = 120'000;

int fail(const QString &message)
{
    std::fprintf(stderr, "tessivo-shot: %s\n", qPrintable(message));
    return 2;
}

/// Runs the event loop until the model has applied a permission scan; false when none came in time.
bool waitForFirstScan(AppModel &model)
{
    if (model.hasScanned())
        return true;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::hasScannedChanged, &loop, [&] {
        if (model.hasScanned())
            loop.quit();
    });
    QTimer::singleShot(scanWaitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    if (!model.hasScanned())
        return false;
    // The extension inventory comes on its own, after the grants.
    if (model.isTakingExtensionInventory()) {
        QEventLoop inventory;
        QObject::connect(&model, &AppModel::extensionInventoryFinished, &inventory, &QEventLoop::quit);
        QTimer::singleShot(scanWaitMilliseconds, &inventory, &QEventLoop::quit);
        inventory.exec();
    }
    return true;
}

/// Runs the event loop until the installed-app check that start-up began has finished; false when it
/// did not in time.
bool waitForAppCheck(AppModel &model)
{
    const auto finished = [&model] { return model.hasScannedApps() && !model.isScanningApps(); };
    if (finished())
        return true;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::changed, &loop, [&] {
        if (finished())
            loop.quit();
    });
    QTimer::singleShot(scanWaitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return finished();
}

/// Lets posted work (refreshes, layouts, sheets being opened) run until the window has settled.
void settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

/// The search field nearest the top of the window's content, or null.
SearchField *topSearchField(QWidget &window)
{
    SearchField *found = nullptr;
    int foundY = 0;
    for (SearchField *field : window.findChildren<SearchField *>()) {
        if (!field->isVisible())
            continue;
        const int y = field->mapTo(&window, QPoint()).y();
        if (!found || y < foundY) {
            found = field;
            foundY = y;
        }
    }
    return found;
}

/// Types `text` into the page's search field key by key, as a user would; without a field on the page
/// the search text is set on the model instead. False in that case.
bool typeSearch(QWidget &window, AppModel &model, const QString &text)
{
    SearchField *field = topSearchField(window);
    if (!field) {
        model.setSearchText(text);
        return false;
    }
    QLineEdit *edit = field->lineEdit();
    edit->setFocus(Qt::MouseFocusReason);
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(edit, &release);
    }
    return true;
}

const QStringList sheetNames{u"onboarding"_s, u"coverage"_s, u"cleanupHelp"_s, u"advanced"_s,
                             u"grantReview"_s};

/// Raises the model's flag of the sheet `name` (or gives the grant-review sheet the first listed grant).
/// An error text when that cannot be done.
std::optional<QString> raiseSheet(AppModel &model, const QString &name)
{
    if (name == u"onboarding"_s) {
        model.setIsShowingOnboarding(true);
    } else if (name == u"coverage"_s) {
        model.setIsShowingCoverage(true);
    } else if (name == u"cleanupHelp"_s) {
        model.setIsShowingCleanupHelp(true);
    } else if (name == u"advanced"_s) {
        model.setIsShowingAdvanced(true);
    } else if (name == u"grantReview"_s) {
        QList<Grant> grants = model.visibleGrants();
        if (grants.isEmpty())
            grants = model.result().grants;
        if (grants.isEmpty())
            return u"the root has no grant to review"_s;
        model.setReviewingGrant(grants.first());
    } else {
        return u"the sheet is one of %1, not \"%2\""_s.arg(sheetNames.join(u", "_s), name);
    }
    return std::nullopt;
}

/// The window with the dialogs and sheets open over it drawn on top, each centred and with a thin frame
/// (offscreen, a dialog's own position says nothing).
QImage composedShot(QWidget &window)
{
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    for (QWidget *open : VisibleTexts::openWindowsOver(&window)) {
        const QPixmap sheet = open->grab();
        const QPoint at(std::max(0, (image.width() - sheet.width()) / 2),
                        std::max(0, (image.height() - sheet.height()) / 2));
        painter.drawPixmap(at, sheet);
        painter.setPen(Style::color(StyleColor::Secondary, window.palette()));
        painter.drawRect(QRect(at, sheet.size()).adjusted(0, 0, -1, -1));
    }
    return image;
}

/// Opens the topic titled `title` of the Learn page on screen, as a click on its header would; false
/// when there is no such topic.
bool openLearnTopic(QWidget &window, const QString &title)
{
    for (LearnRow *row : window.findChildren<LearnRow *>()) {
        if (row->isVisible() && row->topic().title == title) {
            if (!row->isExpanded())
                row->header()->click();
            return true;
        }
    }
    return false;
}

/// Selects the first grant of the scan whose app is named `app` and whose permission is `permission` (the
/// grant lists and their detail show it); false when the scan has none. An `app` ending in "*" stands for
/// every name that begins with the rest, for names too long to give whole.
bool selectGrant(AppModel &model, const QString &app, const QString &permission)
{
    const bool prefix = app.endsWith(u'*');
    const QString start = prefix ? app.chopped(1) : app;
    for (const Grant &grant : model.result().grants) {
        const QString name = grant.app.bestDisplayName();
        if ((prefix ? name.startsWith(start) : name == app) && grant.permission == permission) {
            model.setSelectedGrantID(grant.id());
            return true;
        }
    }
    return false;
}

bool writeTexts(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(lines.join(u'\n').toUtf8());
    if (!lines.isEmpty())
        file.write("\n");
    return file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    prepareApplication(application);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Draws the Tessivo window to a PNG after the first scan."_s);
    parser.addHelpOption();
    parser.addOption({u"system-root"_s, u"Folder that stands for the Mac's \"/\"."_s, u"DIR"_s});
    parser.addOption({u"home"_s, u"Logical home folder."_s, u"/Users/NAME"_s});
    parser.addOption({u"page"_s, u"Page shown: global, apps, permissions, securityCheckup, ..."_s, u"PAGE"_s,
                      u"global"_s});
    parser.addOption({u"mode"_s, u"overview, focused or full."_s, u"MODE"_s, u"overview"_s});
    parser.addOption({u"out"_s, u"The PNG file written."_s, u"FILE.png"_s});
    parser.addOption({u"window-size"_s,
                      u"The window's size, such as 1040x640 (default: the size it opens at)."_s,
                      u"WIDTHxHEIGHT"_s});
    parser.addOption(
        {u"texts"_s,
         u"Also writes the window's visible texts (and those of an open sheet), one a line in reading "
         "order, then each accessibility element as \"label | value\"."_s,
         u"FILE"_s});
    parser.addOption(
        {u"sheet"_s, u"Raises a sheet over the page: %1."_s.arg(sheetNames.join(u", "_s)), u"NAME"_s});
    parser.addOption({u"search"_s, u"Types a search into the page's search field first."_s, u"TEXT"_s});
    parser.addOption({u"learn-topic"_s, u"Opens the Learn page's topic with this title."_s, u"TITLE"_s});
    parser.addOption({u"trust"_s,
                      u"Trusts the app with this app key (bundle identifier, else path) with its current "
                      "permissions first; repeatable."_s,
                      u"APP-KEY"_s});
    parser.addOption({u"fully-trust"_s, u"Makes the app with this app key fully trusted first; repeatable."_s,
                      u"APP-KEY"_s});
    parser.addOption(
        {u"grant"_s,
         u"Selects the grant of this app and permission (\"Framecast / Screen Recording\"), as a "
         "click on its row does; an APP ending in * matches every name that begins with the rest."_s,
         u"APP / PERMISSION"_s});
    parser.addOption({u"code-signing-anchors"_s,
                      u"SHA-256 fingerprints of the root certificates that count as "
                      "Apple's (default: Apple's roots)."_s,
                      u"SHA256[,SHA256...]"_s});
    parser.addOption({u"data-folder"_s,
                      u"Folder of the program's own files (the journal, the reviewed baseline, the app "
                      "cache), read and written as the application does (default: a new empty folder, "
                      "removed afterwards)."_s,
                      u"DIR"_s});
    parser.addOption({u"extension-grouping"_s,
                      u"Grouping of the Extensions page: \"By Extension\" or \"By App\"."_s, u"GROUPING"_s,
                      rawValue(ExtensionGrouping::byExtension)});
    parser.addOption({u"permission"_s,
                      u"Selects this permission on the Permissions page: a TCC service such as "
                      "kTCCServiceCamera."_s,
                      u"SERVICE"_s});
    parser.process(application);

    const std::optional<SidebarItem> page = SidebarItems::fromRawValue(parser.value(u"page"_s));
    if (!page)
        return fail(u"unknown page \"%1\""_s.arg(parser.value(u"page"_s)));
    const QString mode = parser.value(u"mode"_s);
    if (mode != u"overview"_s && mode != u"focused"_s && mode != u"full"_s)
        return fail(u"the mode is overview, focused or full, not \"%1\""_s.arg(mode));
    if (mode == u"focused"_s && *page == SidebarItem::global)
        return fail(u"a focused page is any page but global"_s);
    if (!parser.isSet(u"out"_s) && !parser.isSet(u"texts"_s))
        return fail(u"--out FILE.png or --texts FILE is required"_s);
    if (parser.isSet(u"sheet"_s) && !sheetNames.contains(parser.value(u"sheet"_s)))
        return fail(
            u"the sheet is one of %1, not \"%2\""_s.arg(sheetNames.join(u", "_s), parser.value(u"sheet"_s)));
    const std::optional<ExtensionGrouping> grouping =
        extensionGroupingFromRawValue(parser.value(u"extension-grouping"_s));
    if (!grouping)
        return fail(u"the extension grouping is \"By Extension\" or \"By App\", not \"%1\""_s.arg(
            parser.value(u"extension-grouping"_s)));

    const Result<StartOptions> options = StartOptions::fromArguments(QCoreApplication::arguments());
    if (!options)
        return fail(options.error());
    QTemporaryDir temporaryDataFolder;
    if (!parser.isSet(u"data-folder"_s) && !temporaryDataFolder.isValid())
        return fail(u"cannot make a temporary data folder: %1"_s.arg(temporaryDataFolder.errorString()));
    const QString dataFolder =
        parser.isSet(u"data-folder"_s) ? parser.value(u"data-folder"_s) : temporaryDataFolder.path();
    ApplicationSession session = ApplicationSession::detached(dataFolder);
    session.userDefaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    const ApplicationServices services(*options, std::move(session));
    AppModel &model = services.model();

    MainWindow window(model, services.title());
    if (parser.isSet(u"window-size"_s)) {
        const QStringList parts = parser.value(u"window-size"_s).split(u'x');
        bool widthRead = false;
        bool heightRead = false;
        const int width = parts.size() == 2 ? parts[0].toInt(&widthRead) : 0;
        const int height = parts.size() == 2 ? parts[1].toInt(&heightRead) : 0;
        if (!widthRead || !heightRead || width <= 0 || height <= 0)
            return fail(u"the window size is WIDTHxHEIGHT, not \"%1\""_s.arg(parser.value(u"window-size"_s)));
        window.resize(width, height);
    } else if (QGuiApplication::platformName() == u"offscreen"_s) {
        // The offscreen screen is 800 by 600, which the window would fit itself to: draw it at the size it
        // opens at on a desktop's screen.
        window.resize(MainWindow::defaultContentSize + QSize(0, window.menuBar()->sizeHint().height()));
    }
    window.show();
    if (!waitForFirstScan(model))
        return fail(u"no permission scan was applied within %1 seconds"_s.arg(scanWaitMilliseconds / 1000));
    if (!waitForAppCheck(model))
        return fail(u"the app check did not finish within %1 seconds"_s.arg(scanWaitMilliseconds / 1000));

    for (const QString &appKey : parser.values(u"trust"_s)) {
        if (!model.isTrusted(appKey))
            model.toggleTrust(appKey);
        if (!model.isTrusted(appKey))
            return fail(u"the root has no granted permission of \"%1\" to trust"_s.arg(appKey));
    }
    for (const QString &appKey : parser.values(u"fully-trust"_s))
        model.makeFullyTrusted(appKey);
    model.setExtensionGrouping(*grouping);
    if (parser.isSet(u"permission"_s)) {
        const QString service = parser.value(u"permission"_s);
        const QList<PermissionGroup> groups = model.permissionGroups();
        if (std::none_of(groups.begin(), groups.end(),
                         [&service](const PermissionGroup &group) { return group.id == service; }))
            std::fprintf(stderr, "tessivo-shot: no app holds the permission %s on this root\n",
                         qPrintable(service));
        model.setSelectedPermissionService(service);
    }
    if (mode == u"overview"_s) {
        model.setIsFullView(false);
        model.setViewMode(SidebarItem::global);
    } else if (mode == u"focused"_s) {
        model.openDestination(*page, SidebarItem::global);
    } else {
        model.setIsFullView(true);
        model.setViewMode(*page);
    }
    window.contentView()->refresh();
    settle();

    if (parser.isSet(u"search"_s)) {
        QApplication::setActiveWindow(&window);
        if (!typeSearch(window, model, parser.value(u"search"_s)))
            std::fprintf(stderr,
                         "tessivo-shot: this page has no search field; the search was set on the model\n");
        settle();
    }
    if (parser.isSet(u"grant"_s)) {
        const QString grant = parser.value(u"grant"_s);
        const qsizetype split = grant.lastIndexOf(u" / "_s);
        if (split < 0)
            return fail(u"the grant is given as \"APP / PERMISSION\", not \"%1\""_s.arg(grant));
        if (!selectGrant(model, grant.left(split), grant.mid(split + 3)))
            return fail(u"the scan has no grant \"%1\""_s.arg(grant));
        window.contentView()->refresh();
        settle();
    }
    if (parser.isSet(u"learn-topic"_s)) {
        const QString topic = parser.value(u"learn-topic"_s);
        if (!openLearnTopic(window, topic))
            return fail(u"the page shows no Learn topic \"%1\""_s.arg(topic));
        settle();
    }
    if (parser.isSet(u"sheet"_s)) {
        const QString sheet = parser.value(u"sheet"_s);
        if (const std::optional<QString> error = raiseSheet(model, sheet))
            return fail(*error);
        window.contentView()->refresh();
        settle();
        if (VisibleTexts::openWindowsOver(&window).isEmpty())
            std::fprintf(stderr, "tessivo-shot: no sheet is presented for \"%s\" over this page\n",
                         qPrintable(sheet));
    }

    if (parser.isSet(u"out"_s)) {
        const QString out = parser.value(u"out"_s);
        if (!composedShot(window).save(out, "PNG"))
            return fail(u"cannot write %1"_s.arg(out));
    }
    if (parser.isSet(u"texts"_s)) {
        const QString texts = parser.value(u"texts"_s);
        if (!writeTexts(texts, VisibleTexts::report(&window)))
            return fail(u"cannot write %1"_s.arg(texts));
    }
    return 0;
}
