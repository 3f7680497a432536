// Makes the next allocation of the test executable fail: the throwing
// form throws std::bad_alloc, the non-throwing form gives null.
#ifndef TESTS_EXECUTORS_FAILINGALLOCATION_H
#define TESTS_EXECUTORS_FAILINGALLOCATION_H

void failNextAllocation();
void failNextNothrowAllocation();

#endif
