// Stand-ins for the two result writers, linked into the executor tests in
// place of the real ones, so a test can make GetXML fail or throw.
#ifndef TESTS_EXECUTORS_FAKEWRITERS_H
#define TESTS_EXECUTORS_FAKEWRITERS_H

enum class WriterMode { Write, ReturnFalse, ThrowStd, ThrowOther };

struct FakeWriterState {
    WriterMode eMode = WriterMode::Write;
    int nGetXMLCalls = 0;
};

// Shared by both stand-ins; each test sets it in a fresh process.
extern FakeWriterState g_fakeWriter;

#endif
