#pragma once

namespace core {

// Freed arrays are kept for the next rather than handed back to the system.
void keepFreedMemory();

} // namespace core
