#include "views/support/ViewScene.h"

#include "views/frame/ContentView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
constexpr int waitMilliseconds = 10'000;
}

ViewScene::ViewScene(bool welcomeSeen, const std::function<void(ModelFixture &)> &prepare)
{
    if (welcomeSeen)
        fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    if (prepare)
        prepare(fixture);
    model = fixture.makeModel();
    view = std::make_unique<ContentView>(*model);
    view->resize(1280, 820);
    view->show();
    QApplication::setActiveWindow(view.get());
}

ViewScene::~ViewScene()
{
    // The view goes first: it holds the model by reference.
    view.reset();
    model.reset();
}

bool ViewScene::waitForFirstScan() const
{
    // The extension inventory comes apart from the grants: a scene that sets extensions of its own must not
    // have them replaced by it afterwards.
    if (!QTest::qWaitFor([this] { return model->hasScanned() && !model->isTakingExtensionInventory(); },
                         waitMilliseconds))
        return false;
    refresh();
    return true;
}

bool ViewScene::show(const ScanResult &scan) const
{
    if (!waitForFirstScan())
        return false;
    model->applyScan(scan);
    refresh();
    return true;
}

void ViewScene::open(SidebarItem page, bool fullView) const
{
    if (fullView) {
        model->setIsFullView(true);
        model->setViewMode(page);
    } else {
        model->openDestination(page, SidebarItem::global);
    }
    refresh();
}

void ViewScene::refresh() const
{
    view->refresh();
    QCoreApplication::processEvents();
}

int ViewScene::changesDuringRefresh() const
{
    return changesDuringRefreshOf(*model, [this] { refresh(); });
}

bool waitUntilIdle(const AppModel &model)
{
    return QTest::qWaitFor(
        [&model] {
            return !model.isScanning() && !model.isScanningApps() && !model.isTakingExtensionInventory();
        },
        waitMilliseconds);
}

int changesDuringRefreshOf(AppModel &model, const std::function<void()> &refresh)
{
    if (!waitUntilIdle(model))
        qWarning("changesDuringRefresh: the model's scans are still running");
    // What the scans changed is on screen before counting starts.
    refresh();
    QSignalSpy changes(&model, &AppModel::changed);
    refresh();
    QCoreApplication::processEvents();
    return int(changes.size());
}

namespace ViewDriver {

namespace {

// A button's title as shown: "&&" is an ampersand, a single "&" marks the mnemonic and is not drawn.
QString shownText(const QString &title)
{
    QString shown;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title.at(i) == u'&' && i + 1 < title.size())
            ++i;
        else if (title.at(i) == u'&')
            continue;
        shown.append(title.at(i));
    }
    return shown;
}

QPoint centreOr(QWidget *widget, QPoint position)
{
    return position.isNull() ? widget->rect().center() : position;
}

} // namespace

bool isHittable(QWidget *widget, QPoint position)
{
    if (!widget || !widget->isVisible())
        return false;
    QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, centreOr(widget, position));
    QWidget *hit = window->childAt(inWindow);
    if (!hit)
        hit = window;
    return hit == widget || widget->isAncestorOf(hit);
}

bool click(QWidget *widget, QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!isHittable(widget, position)) {
        qWarning("ViewDriver::click: %s is not on screen or is covered at that point",
                 widget ? widget->metaObject()->className() : "null");
        return false;
    }
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, modifiers,
                      widget->mapTo(window, centreOr(widget, position)));
    return true;
}

bool clickInView(QWidget *widget, QPoint position)
{
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    for (; parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent)) {
            area->ensureWidgetVisible(widget);
            QCoreApplication::processEvents();
            break;
        }
    }
    return click(widget, position);
}

bool doubleClick(QWidget *widget, QPoint position)
{
    if (!isHittable(widget, position))
        return false;
    QWidget *window = widget->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, centreOr(widget, position)));
    return true;
}

void drag(QWidget *widget, QPoint by)
{
    QWidget *window = widget->window();
    QWindow *handle = window->windowHandle();
    const QPoint start = widget->mapTo(window, widget->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + by / 2);
    QTest::mouseMove(handle, start + by);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + by);
}

QAbstractButton *button(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>()) {
        if (candidate->isVisible() && shownText(candidate->text()) == text)
            return candidate;
    }
    return nullptr;
}

bool chooseInContextMenu(QWidget *widget, QPoint position, const QString &text)
{
    if (!click(widget, position, Qt::RightButton))
        return false;
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }))
        return false;
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return click(menu, menu->actionGeometry(action).center());
    }
    menu->close();
    return false;
}

QWidget *activeModal()
{
    return QApplication::activeModalWidget();
}

QWidget *waitForModal()
{
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
        return nullptr;
    return QApplication::activeModalWidget();
}

bool press(QWidget *dialog, const QString &text)
{
    QAbstractButton *target = button(dialog, text);
    if (!target) {
        qWarning("ViewDriver::press: no button \"%s\"", qPrintable(text));
        return false;
    }
    return click(target);
}

void type(QWidget *widget, const QString &text)
{
    widget->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(widget, text);
}

} // namespace ViewDriver
