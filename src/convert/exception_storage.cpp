// The C++ run-time's storage for thrown exceptions, replaced by none. kelbar catches no exception:
// the only ones the standard library could throw in it (a failed allocation) would end the
// process uncaught. The run-time's own storage reserves an emergency pool of some 72 KiB before
// main, for exceptions thrown when memory has run out, which each conversion would pay for at
// start-up. Here a throw ends the process at once, as an uncaught exception does (SIGABRT).
#include <cstddef>
#include <cstdlib>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { std::abort(); }
void __cxa_free_exception(void*) noexcept { std::abort(); }
void* __cxa_allocate_dependent_exception() noexcept { std::abort(); }
void __cxa_free_dependent_exception(void*) noexcept { std::abort(); }

}  // extern "C"
