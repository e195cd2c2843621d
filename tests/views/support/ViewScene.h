#pragma once

#include "model/ModelFixture.h"
#include "views/frame/ContentView.h"
#include "views/support/FakeFileIconSource.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;

/// The first widget of type T (and `name`, when given) under `root` that is on screen; replaced content
/// waits hidden for its deletion and is skipped.
template <typename T> [[nodiscard]] T *visibleIn(const QWidget *root, const QString &name = {})
{
    for (T *widget : root->findChildren<T *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

/// A model on a fixture root and the window's content view on it, shown at the default window size:
/// what a widget test of a page clicks through. `prepare` runs on the fixture before the model starts,
/// so databases, bundles and settings written there are what the model's first scan reads. App icons
/// come from a fake source that finds files under the fixture root and counts its requests.
struct ViewScene
{
    ModelFixture fixture;
    FakeAppIcons appIcons{fixture.root.root()};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ContentView> view;

    /// With `welcomeSeen` no welcome sheet covers the window unless a test raises it.
    explicit ViewScene(bool welcomeSeen = true, const std::function<void(ModelFixture &)> &prepare = {});
    ~ViewScene();

    /// Waits until the model has applied its first scan of the fixture root and its extension inventory
    /// (false on a time-out), so a result set by the test is not replaced by them.
    [[nodiscard]] bool waitForFirstScan() const;
    /// Applies `scan` as the model's latest scan (after the first one) and brings the window up to date.
    [[nodiscard]] bool show(const ScanResult &scan) const;
    /// Shows `page` in the full workspace, or focused (returning to the overview), and refreshes.
    void open(SidebarItem page, bool fullView = true) const;
    /// Brings the view up to date with the model now.
    void refresh() const;
    /// Refreshes what is on screen once more, as the model's next change would, and returns how often the
    /// model announced a change meanwhile (writes deferred to the next turns included). A refresh only
    /// reads the model, so every view's test expects 0. Waits for the model's scans to finish first, so
    /// their results do not count.
    [[nodiscard]] int changesDuringRefresh() const;

    /// The first widget of type T (and `name`, when given) that is on screen; replaced content waits
    /// hidden for its deletion and is skipped.
    template <typename T> [[nodiscard]] T *visible(const QString &name = {}) const
    {
        return visibleIn<T>(view.get(), name);
    }
    template <typename T> [[nodiscard]] int visibleCount() const
    {
        int count = 0;
        for (T *widget : view->findChildren<T *>())
            count += widget->isVisible() ? 1 : 0;
        return count;
    }
};

/// Waits until none of the model's scans runs (the permission scan, the installed-app scan with the write of
/// its cache into the data folder, the extension inventory); false when they still run after the wait.
[[nodiscard]] bool waitUntilIdle(const AppModel &model);
/// Waits for the model's scans, lets `refresh` bring a view up to date, then refreshes once more and returns
/// how often the model announced a change meanwhile (writes deferred to the next turns included).
[[nodiscard]] int changesDuringRefreshOf(AppModel &model, const std::function<void()> &refresh);

/// Input as a user gives it: through the window, so hit-testing decides which widget gets a click.
namespace ViewDriver {

/// Clicks `widget` at `position` (its centre by default) through its window. Fails the test (returns
/// false) when the widget is not on screen or another widget lies on top at that point.
[[nodiscard]] bool click(QWidget *widget, QPoint position = {}, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers modifiers = {});
[[nodiscard]] bool doubleClick(QWidget *widget, QPoint position = {});
/// Presses the left button on the centre of `widget`, moves the pointer by `by` in two steps and lets go,
/// through its window (dragging a splitter's handle, say).
void drag(QWidget *widget, QPoint by);
/// Scrolls `widget` into view in the scroll area it lies in (if any), then clicks it as `click` does.
[[nodiscard]] bool clickInView(QWidget *widget, QPoint position = {});
/// Whether a click at `position` of `widget` would reach it (or one of its children).
[[nodiscard]] bool isHittable(QWidget *widget, QPoint position = {});

/// The visible button in `root` whose text, without mnemonic ampersands, is `text`; null when none.
[[nodiscard]] QAbstractButton *button(QWidget *root, const QString &text);
/// The active modal dialog or sheet, or null.
[[nodiscard]] QWidget *activeModal();
/// Waits (up to five seconds) for a modal dialog or sheet to become active; null when none came.
[[nodiscard]] QWidget *waitForModal();
/// Clicks the button `text` of `dialog` through the window; false when there is no such button.
[[nodiscard]] bool press(QWidget *dialog, const QString &text);

/// Right-clicks `widget` at `position` through its window and chooses the item `text` of the context menu
/// that opens; false when no menu opened or it has no such item (the menu is then closed).
[[nodiscard]] bool chooseInContextMenu(QWidget *widget, QPoint position, const QString &text);

/// Types `text` as key events into the focus widget of `widget`'s window after focusing `widget`.
void type(QWidget *widget, const QString &text);

} // namespace ViewDriver
