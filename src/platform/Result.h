#pragma once

#include <QString>

#include <tl/expected.hpp>

/// The result of a reader that may fail on its own: a value, or the text that says why not.
template<typename T>
using Result = tl::expected<T, QString>;

/// Wraps a failure text for returning from a function that yields a `Result`.
inline tl::unexpected<QString> failure(QString message)
{
    return tl::unexpected<QString>(std::move(message));
}
