// The suite's bound for one wait on the program: a load, a run, a scan, a
// worker thread's end. Far beyond what any of them takes on a busy machine
// of one core under the sanitizers (a load of text images of 4 Mi pixels
// has taken over 20 s there); a wait that reaches it has hung.
#ifndef KORVELIN_TESTS_TESTWAIT_H
#define KORVELIN_TESTS_TESTWAIT_H

namespace testwait {

constexpr int boundMs = 60000;

} // namespace testwait

#endif
