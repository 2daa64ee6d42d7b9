#include "PerfLogger.h"

#include "PathUtils.h"
#include "Resources.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

namespace Halvorn
{

namespace
{

constexpr const char* kConfFileName = "log.conf";

// A year: far longer than any report period anyone sets, and safe to add to the clock.
constexpr int64_t kLongestWaitMs = 365LL * 24 * 3600 * 1000;

/** The value of a "PERF_" line: quoted up to the closing quote, otherwise up to a separator. */
std::string ValueOfLine(const std::string& rest)
{
    const size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    if (rest[start] == '"')
    {
        const size_t close = rest.find('"', start + 1);
        return rest.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    }
    const size_t end = rest.find_first_of(" \t#/", start);
    return rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

PerfLogger::PerfLogger()
{
    ReadFromEnvironment(LoadConfMap());
}

PerfLogger::~PerfLogger()
{
    {
        std::lock_guard lock(mWaitMutex);
        mStop.store(true);
    }
    mWaitCondition.notify_all();
    if (mReportThread.joinable())
        mReportThread.join();
}

std::unique_ptr<PerfMeasures> PerfLogger::CreateMeasures(const std::vector<std::string>& names, int unit)
{
    std::unique_ptr<PerfMeasures> measures(new PerfMeasures(names, unit));
    measures->mLogger->AddMeasures(measures.get());
    return measures;
}

void PerfLogger::AddMeasures(PerfMeasures* measures)
{
    // The set is complete before the report thread can see it.
    measures->SetUpHistogram(GetSettings());

    std::lock_guard lock(mMutex);
    mMeasures.push_back(measures);
    if (mMeasures.size() != 1)
        return;
    // Only the destructor stops the thread, so a thread that exists here is still running and
    // goes on running; a new one starts only when there is none.
    if (!mReportThread.joinable() && mEnabled && mReportPeriodMs.load() != 0)
    {
        mStop.store(false);
        mReportThread = std::thread(&PerfLogger::ReportLoop, this);
    }
}

void PerfLogger::RemoveMeasures(PerfMeasures* measures)
{
    std::lock_guard lock(mMutex);
    mMeasures.erase(std::remove(mMeasures.begin(), mMeasures.end(), measures), mMeasures.end());
}

bool PerfLogger::HasReportThread()
{
    std::lock_guard lock(mMutex);
    return mReportThread.joinable();
}

size_t PerfLogger::GetMeasuresCount()
{
    std::lock_guard lock(mMutex);
    return mMeasures.size();
}

void PerfLogger::ReportLoop()
{
    static constexpr char kName[] = "PerfLogger";
    SetCurrentThreadName(kName, sizeof(kName) - 1);
    while (!mStop.load())
    {
        ReportOnce(std::cout);
        const int64_t period = std::clamp<int64_t>(mReportPeriodMs.load(), 0, kLongestWaitMs);
        std::unique_lock lock(mWaitMutex);
        mWaitCondition.wait_for(lock, std::chrono::milliseconds(period), [this] { return mStop.load(); });
    }
}

void PerfLogger::ReportOnce(std::ostream& out)
{
    std::unique_lock lock(mMutex);
    const int32_t retired = mCurrentBank.load();
    const int32_t fresh = 1 - retired;
    for (PerfMeasures* measures : mMeasures)
        measures->ResetBank(fresh);
    mCurrentBank.exchange(fresh);
    lock.unlock();

    // Writers that read the old bank index just before the flip finish their sample meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    lock.lock();
    size_t width = 0;
    for (PerfMeasures* measures : mMeasures)
        width = std::max(width, measures->GetLongestNameLength());
    std::ostringstream text;
    text.imbue(std::locale::classic()); // the same report whatever locale the host set
    bool printed = false;
    for (PerfMeasures* measures : mMeasures)
        printed = measures->PrintBank(text, retired, width, mColors) || printed;
    if (printed)
    {
        text << "\n";
        out << text.str();
        out.flush();
    }
}

std::map<std::string, std::string> PerfLogger::ParseConfFile(std::istream& in)
{
    std::map<std::string, std::string> settings;
    std::string word;
    while (in >> word)
    {
        if (word.size() >= 5 && word.compare(0, 5, "PERF_") == 0)
        {
            std::string rest;
            std::getline(in, rest);
            if (!rest.empty() && rest.back() == '\r')
                rest.pop_back(); // a file saved with CRLF line ends
            settings[word] = ValueOfLine(rest);
            continue;
        }
        // Comments ("#", "//") and the logger's own lines: skip the rest of the line.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return settings;
}

std::map<std::string, std::string> PerfLogger::LoadConfMap()
{
    std::ifstream file;
    std::string path;
    if (Resources::GetInstance()->FindResource(kConfFileName, path, false, false))
        file.open(path);
    if (!file.is_open())
    {
        // Beside the image that holds this code, then in the bundle folder two levels above.
        // A folder that cannot be told is skipped: "" + "/log.conf" would name the root folder.
        const std::string imageFolder = GetParentFolder(GetDyLibFullPath());
        const std::string bundleFolder = GetParentFolder(GetParentFolder(imageFolder));
        for (const std::string& folder : { imageFolder, bundleFolder })
        {
            if (folder.empty())
                continue;
            file.open(folder + "/" + kConfFileName);
            if (file.is_open())
                break;
            file.clear();
        }
    }
    if (!file.is_open())
        return {};
    return ParseConfFile(file);
}

} // namespace Halvorn
