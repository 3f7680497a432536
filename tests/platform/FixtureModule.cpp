// A module for the loader tests to load and resolve.
extern "C" int fixtureAnswer()
{
    return 42;
}
