#pragma once

#include <functional>

namespace store {

// Runs work(0), work(1), ... work(count - 1), each once, on as many threads
// as there are processors, the calling thread one of them: the row files
// are read side by side. Returns when every one has ended; what one threw is
// thrown again then (the first, where several did).
void sideBySide(int count, const std::function<void(int)>& work);

} // namespace store
