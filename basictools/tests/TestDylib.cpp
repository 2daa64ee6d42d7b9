// A tiny shared library loaded by path in the run-time loading tests.
extern "C" __attribute__((visibility("default"))) int FenmarTestDylibAnswer()
{
    return 42;
}
