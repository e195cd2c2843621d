#pragma once

#include "views/components/PopoverFrame.h"

/// The "About this list" popover of the Extensions list: where the list comes from, why some extensions
/// may be missing, and that it is read-only. 360 wide, as tall as its wrapped paragraphs need.
class ExtensionsInfoPopover final : public PopoverFrame
{
    Q_OBJECT
public:
    static constexpr int fixedWidth = 360;

    /// Opens under `anchor` when presented.
    explicit ExtensionsInfoPopover(QWidget *anchor);
};
