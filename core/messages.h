#pragma once

#include "core/problem.h"

namespace core {

// How the program tells the user what went wrong, or what a command did: in
// a message box from the window, on standard error from a command. Tests put
// in a recorder.
class Messages
{
public:
    virtual ~Messages() = default;

    virtual void tell(const Problem& problem) = 0;
};

} // namespace core
