// The one error type of the host: its message is the single line the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace vhost
{
struct HostError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Bad arguments or input from the user (as opposed to a module that misbehaves);
// the tool exits with a different status for these.
struct UsageError : HostError
{
    using HostError::HostError;
};
} // namespace vhost
