// Test entry of the GUI test executables. The tests run inside a real JUCE application on the
// message thread: only an application gets XInitThreads and JUCE's X error handlers, and a bare
// message manager would leave X errors to abort the process. HOME and XDG_DATA_HOME point at a
// private temporary folder, as in every other test executable.
#include "TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dlfcn.h>

namespace
{

/** Whether the command line only asks for the list of tests (CTest's discovery, at build time). */
bool OnlyListsTests(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

/**
 * The application the tests run in. Its initialise does nothing: the tests run on the main
 * thread (the message thread) once the application is initialised, and pump the message loop
 * with runDispatchLoopUntil. They do not run inside a message callback: JUCE's Linux run loop keeps
 * per-dispatch state that nested loops started from a callback overwrite, and the outer dispatch
 * loop could then sleep through its quit message.
 */
class GuiTestApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Fenmar GUI tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
};

juce::JUCEApplicationBase* CreateGuiTestApplication()
{
    return new GuiTestApplication();
}

/** What JUCEApplicationBase::main does, with the tests in place of the dispatch loop. */
int RunTestsInApplication()
{
    const juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    // A creation function marks the process as an application: JUCE then calls XInitThreads and
    // installs its X error handlers, which log an X error instead of letting Xlib end the process.
    juce::JUCEApplicationBase::createInstance = &CreateGuiTestApplication;
    const std::unique_ptr<juce::JUCEApplicationBase> application(juce::JUCEApplicationBase::createInstance());
    if (!application->initialiseApp())
        return std::max(1, application->shutdownApp());
    const int result = RUN_ALL_TESTS();
    application->shutdownApp();
    return result;
}

/**
 * Under the leak checker: Xlib, its extensions and the font libraries keep caches for the life of
 * the process that they never free. JUCE loads the X libraries itself and unloads them at shutdown,
 * before the leak check, which would leave their allocations without a library to name; keeping
 * them loaded lets the suppressions below match them. Our own leaks are still reported.
 */
void KeepXLibrariesLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                                "libXrender.so.1", "libXrandr.so.2"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
#endif
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\nleak:libXext.so\nleak:libXcursor.so\nleak:libXinerama.so\nleak:libXrender.so\n"
           "leak:libXrandr.so\nleak:libxcb.so\nleak:libfontconfig.so\nleak:libfreetype.so\n";
}

int main(int argc, char** argv)
{
    // Before InitGoogleTest, which takes its own flags out of argv.
    const bool onlyList = OnlyListsTests(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (onlyList)
        return RUN_ALL_TESTS();

    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        std::fputs("GUI tests need an X display: run them under xvfb-run (scripts/test.sh does).\n", stderr);
        return 1;
    }

    Halvorn::Testing::IsolateUserFolders();
    KeepXLibrariesLoaded();
    const int result = RunTestsInApplication();
    Halvorn::Testing::RemoveIsolatedUserFolders();
    return result;
}
