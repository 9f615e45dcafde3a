#pragma once

#include <functional>

namespace store {

// Runs work(0), work(1), ... work(count - 1), each once, and returns when
// every one has ended. The calling thread takes them from the first on, in
// order; where there is a second processor, a thread of its own takes the
// last one and then the others from the back, until the two meet. work
// learns which end took it: those taken from the front are always the first
// ones. What a work threw is thrown again at the end (the first, where
// several did).
void fromBothEnds(int count, const std::function<void(int index, bool fromFront)>& work);

} // namespace store
