#pragma once

#include "Singleton.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace Halvorn
{

/**
 * The process-wide logger. Each message has a category (a short name chosen by the caller) and a
 * level; a message is written when logging is switched on and its level reaches its category's
 * threshold. A written message becomes one line on standard output (the console, or the log file
 * into which the configuration redirects standard output) and goes to the optional receiver.
 *
 * Logging is off after construction; the log configuration switches it on.
 *
 * Threads: every operation may be called from any thread. With logging off, IsEnabled() tests two
 * atomic flags and returns: no lock, no lookup, no allocation. Category lookup takes a shared lock;
 * inserting a category, SetCategoryLevel and a configuration load take it exclusively. Lines are
 * serialised so that they never interleave.
 */
class CLog : public CSingleton<CLog>
{
public:
    /** Levels, lowest first. "except" and "assert" serve only as thresholds. */
    enum Level : int32_t
    {
        kDebug = 0,
        kInfo = 1,
        kNotice = 2,
        kWarning = 3,
        kError = 4,
        kExcept = 5,
        kAssert = 6,
    };
    static constexpr int kLevelCount = 7;

    /** Receiver of every written line (with its final newline), called on the logging thread. */
    class Output
    {
    public:
        virtual void WriteLine(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    /** The settings of the log configuration. Movable as a whole; moving in closes the old file. */
    struct Config
    {
        std::map<std::string, Level, std::less<>> mCategories;
        std::string mOutputFile;
        int32_t mLogRotate = 0;
        bool mExtendedFilename = true;
        bool mLogInRelease = false;
        bool mOutputColors = true;
        bool mFileOutput = false;
        bool mCsvFormat = false;
        std::ofstream mFile;
    };

    ~CLog() override;

    /** Whether a message of `level` in `category` would be written. Adds unknown categories at "warning" while logging is on. */
    bool IsEnabled(const char* category, size_t length, Level level);
    bool IsEnabled(std::string_view category, Level level) { return IsEnabled(category.data(), category.size(), level); }

    /** Formats and emits one line with the stream's text. Call only after IsEnabled() returned true. */
    void Write(const char* category, size_t length, Level level, const std::ostringstream& message);
    void Write(std::string_view category, Level level, const std::ostringstream& message)
    {
        Write(category.data(), category.size(), level, message);
    }

    /**
     * Throws std::logic_error carrying `message` when the category passes "except";
     * otherwise returns whether it passes "assert".
     */
    bool Except(const char* category, size_t length, const char* message, size_t messageLength);

    /** Sets (or creates) a category's threshold, and says so on standard output. */
    void SetCategoryLevel(const char* category, size_t length, Level level);
    void SetCategoryLevel(std::string_view category, Level level) { SetCategoryLevel(category.data(), category.size(), level); }

    /** The threshold of a known category; false when the category is not in the table. */
    bool GetCategoryLevel(std::string_view category, Level& out) const;

    /** Number of categories in the table. */
    size_t GetCategoryCount() const;

    /** The level of a level name (exact, case-sensitive); any other text says so on standard output and gives "error". */
    static Level LevelFromString(const char* text, size_t length);
    static Level LevelFromString(std::string_view text) { return LevelFromString(text.data(), text.size()); }

    /** The name of a level ("debug" ... "assert"); "error" for a value outside 0..6. */
    static const char* LevelName(Level level);

    /** Streams every argument into one message and writes it when the category passes `level`. */
    template <typename... Args>
    bool LogIfEnabled(const char* category, size_t length, Level level, const Args&... args)
    {
        if (!IsEnabled(category, length, level))
            return false;
        std::ostringstream stream;
        (stream << ... << args);
        Write(category, length, level, stream);
        return true;
    }
    template <typename... Args>
    bool LogIfEnabled(std::string_view category, Level level, const Args&... args)
    {
        return LogIfEnabled(category.data(), category.size(), level, args...);
    }

    static void LogInfoText(const std::string& category, const std::string& message);
    static void LogWarningText(const std::string& category, const std::string& message);
    static void LogErrorText(const std::string& category, const std::string& message);

    /** Installs the receiver of every line (at most one; null removes it). Returns only when no thread is inside the old receiver. */
    void SetOutput(Output* output);
    /** Removes `output` if it is the current receiver. */
    void RemoveOutput(Output* output);

    /**
     * Replaces the whole configuration (category table, switches, file). Used by the log
     * configuration loader; categories set or added before are gone unless `config` lists them.
     */
    void InstallConfig(Config&& config);

    /** Runs `fn` with the configuration locked exclusively (for the configuration loader). */
    void WithConfigLocked(const std::function<void(Config&)>& fn);

    /** Whether console logging or a log file is switched on. */
    bool IsLoggingOn() const
    {
        return mLogInReleaseFlag.load(std::memory_order_relaxed) || mFileOutputFlag.load(std::memory_order_relaxed);
    }

    /** Builds one line in the plain form (exposed for tests). */
    static std::string FormatPlainLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, size_t categoryWidth,
                                       Level level, const std::string& message);
    /** Builds one line in the CSV form (exposed for tests). */
    static std::string FormatCsvLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, Level level,
                                     const std::string& message);

    /** The numeric system-wide id of the calling thread. */
    static uint64_t CurrentThreadId();

    /** Time zero of the elapsed column and of time-stamped log file names. */
    std::chrono::system_clock::time_point GetStartTime() const { return mStartTime; }

    /**
     * Loads a log configuration file ("log.conf" lines: "key value", category thresholds, comments)
     * and names and opens the log file, into which standard output is then redirected. Replaces
     * the whole configuration when the file can be read; a non-empty `defaultOutputFile`
     * overrides its "OutputFile". All messages go to standard output. Takes the configuration
     * lock for the whole load. Message thread.
     * @param reportMissing say so when `confPath` cannot be read
     */
    void ParseConfFile(const std::string& confPath, const std::string& defaultOutputFile, bool verbose,
                       bool reportMissing);

    /** ParseConfFile without a default output file. Message thread. */
    void LoadConfFile(const std::string& confPath, bool verbose, bool reportMissing);

    /**
     * Counts one more user of the logger (a plug-in instance). The first user of the process looks
     * "log.conf" up in the resource folders and loads it. Any thread.
     */
    static void Acquire();

    /**
     * Counts one user less. The last one destroys the logger (standard output gets its former
     * destination back) and gets true. Any thread, once no other thread logs.
     */
    static bool Release();

    /**
     * The time stamp put into log file names: the local time of `time` as ctime() writes it,
     * rearranged as year first, blanks as "_" and ":" as "-" ("2026_Dec__6_03-22-55").
     */
    static std::string FormatFileTimeStamp(std::time_t time);

    const uint8_t mCategoryWidth = 11;

protected:
    friend class CSingleton<CLog>;
    CLog();

private:
    void RefreshFlags();

    Output* mOutput = nullptr;
    Config mConfig;
    std::chrono::system_clock::time_point mStartTime;

    mutable std::shared_mutex mMutex;   // the configuration and the category table
    std::mutex mWriteMutex;             // one line at a time on standard output
    std::mutex mOutputMutex;            // the receiver, while it is called or replaced
    std::atomic<bool> mLogInReleaseFlag {false};
    std::atomic<bool> mFileOutputFlag {false};

    /** Points std::cout at the log file's buffer and gives it back, at the latest when destroyed. */
    class StdoutRedirect
    {
    public:
        StdoutRedirect() = default;
        StdoutRedirect(const StdoutRedirect&) = delete;
        StdoutRedirect& operator=(const StdoutRedirect&) = delete;
        ~StdoutRedirect() { Restore(); }

        /** Sends std::cout to `target`, remembering the first destination it replaces. */
        void Redirect(std::streambuf* target);
        /** Gives std::cout its remembered destination back, if it still points at ours. */
        void Restore();

    private:
        std::streambuf* mSaved = nullptr;
        std::streambuf* mTarget = nullptr;
    };

    void ParseConfFileLocked(const std::string& confPath, const std::string& defaultOutputFile, bool verbose,
                             bool reportMissing);
    void NameOutputFile(bool verbose);
    void OpenOutputFile(bool verbose);

    // Declared last so that it is destroyed first: standard output leaves the file before it closes.
    StdoutRedirect mStdoutRedirect;
};

} // namespace Halvorn
