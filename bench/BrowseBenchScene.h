#pragma once

#include "model/ModelFixture.h"
#include "views/frame/ContentView.h"
#include "views/support/FakeFileIconSource.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

/// The main window's content on a model that holds a large scan, drawn offscreen: what the benchmarks of
/// the browsing pages measure. The scan spreads `grants` grants over `apps` apps (every seventh one denied),
/// with journal entries that need review, trusted and fully trusted apps, turned-off markers and app
/// extensions, so every part of the lists and details has its work to do. Every app's bundle exists on
/// the fixture root, and app icons come from a fake source that counts the file checks it is asked for.
///
/// Runs on the main thread of a `QApplication` made with `ViewsTest::prepareEnvironment` and
/// `prepareApplication` (offscreen, fixed font).
class BrowseBenchScene
{
public:
    struct Size
    {
        int grants = 2000;
        int apps = 400;
    };

    /// 2,000 grants of 400 apps.
    BrowseBenchScene();
    explicit BrowseBenchScene(Size size);
    ~BrowseBenchScene();

    [[nodiscard]] AppModel &model() const { return *m_model; }
    [[nodiscard]] ContentView &view() const { return *m_view; }
    [[nodiscard]] const FakeFileIconSource &iconSource() const { return m_icons.source; }

    /// Shows `page` in the full workspace (beside the sidebar), or as a focused page (under the Back
    /// bar), and waits until it has been drawn.
    void open(SidebarItem page, bool fullView = true);
    /// The first visible widget of type T.
    template <typename T> [[nodiscard]] T *visible() const
    {
        for (T *widget : m_view->findChildren<T *>()) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    /// Starts noting which of `widgets` paint.
    void watchPaints(const QList<QWidget *> &widgets);
    /// Runs the event loop until every watched widget has painted since `watchPaints`, then until nothing
    /// is left to do; false when that took more than five seconds.
    [[nodiscard]] bool waitForPaints();
    /// Runs the event loop until nothing is left to do.
    static void settle();

    /// The scan of the scene, as built.
    [[nodiscard]] static ScanResult scan(Size size);
    /// The display name of app `index`: two words from short lists, unique for the first 400.
    [[nodiscard]] static QString appName(int index);

private:
    class PaintWatcher;

    ModelFixture m_fixture;
    FakeAppIcons m_icons;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<ContentView> m_view;
    std::unique_ptr<PaintWatcher> m_watcher;
};
