#pragma once

/// A view that brings what it shows up to date with the model when its host asks. The host (the content
/// area, a page, a pane) calls `refresh()` after the model has changed, down its own tree; a refresh never
/// writes the model, and it updates widgets in place so focus, cursor, scroll position and open popovers
/// survive. Main thread only.
class Refreshable
{
public:
    virtual ~Refreshable() = default;
    virtual void refresh() = 0;

protected:
    Refreshable() = default;
    Refreshable(const Refreshable &) = default;
    Refreshable &operator=(const Refreshable &) = default;
};

/// Refreshes `widget` when it is a `Refreshable`; does nothing otherwise.
template <typename Widget> void refreshIfRefreshable(Widget *widget)
{
    if (auto *view = dynamic_cast<Refreshable *>(widget))
        view->refresh();
}
