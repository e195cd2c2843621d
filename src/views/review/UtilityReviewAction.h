#pragma once

/// The review button a grant list gives the detail beside it; hosts hold it as an optional, absent when
/// the page offers no review button.
enum class UtilityReviewAction {
    acknowledgeChanges, ///< "Mark Reviewed" while the grant has a change marker
    markExpected,       ///< "Mark Reviewed" while the grant needs review
};
