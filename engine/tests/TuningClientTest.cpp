#include "TuningClient.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

using namespace Ostrand::FenmarSynth;

namespace
{
/** The FakeTuning_* controls of a test tuning library, reached through its own dlopen handle. */
struct FakeControls
{
    void* handle = nullptr;
    void (*reset)() = nullptr;
    void (*setMaster)(bool) = nullptr;
    void (*setFrequency)(int, int, double) = nullptr;
    void (*setMultiChannel)(int, bool) = nullptr;
    void (*setFiltered)(int, int, bool) = nullptr;
    int (*registerCount)() = nullptr;
    int (*deregisterCount)() = nullptr;
    int (*lastFilterChannel)() = nullptr;

    template <typename Fn>
    void Get(Fn& fn, const char* name)
    {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        ASSERT_NE(fn, nullptr) << name;
    }

    void Open(const char* path)
    {
        handle = dlopen(path, RTLD_NOW);
        ASSERT_NE(handle, nullptr) << dlerror();
        Get(reset, "FakeTuning_Reset");
        Get(setMaster, "FakeTuning_SetMaster");
        Get(setFrequency, "FakeTuning_SetFrequency");
        Get(setMultiChannel, "FakeTuning_SetMultiChannel");
        Get(setFiltered, "FakeTuning_SetFiltered");
        Get(registerCount, "FakeTuning_RegisterCount");
        Get(deregisterCount, "FakeTuning_DeregisterCount");
        Get(lastFilterChannel, "FakeTuning_LastFilterChannel");
        reset();
    }

    void Close()
    {
        if (handle != nullptr)
            dlclose(handle);
        handle = nullptr;
    }
};

double EqualTemperament(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

/** The engine's client bound to the full test library, with a master present. */
class TuningClientWithLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(mFake.Open(FENMAR_FAKE_TUNING_PATH));
        ASSERT_TRUE(TuningClient::OpenLibraryAt(FENMAR_FAKE_TUNING_PATH));
        mFake.setMaster(true);
    }
    void TearDown() override
    {
        TuningClient::CloseLibrary();
        mFake.Close();
    }
    FakeControls mFake;
};
} // namespace

TEST(TuningClient, WithoutLibraryEverythingIsEqualTemperament)
{
    EXPECT_FALSE(TuningClient::OpenLibraryAt("/nonexistent/folder/libMTS.so"));
    EXPECT_FALSE(TuningClient::IsLibraryOpen());
    TuningClient client;
    EXPECT_FALSE(client.HasMaster());
    EXPECT_STREQ(client.GetScaleName(), "12-TET");
    for (int key = 0; key < 128; ++key)
    {
        EXPECT_FALSE(client.ShouldFilterNote(key));
        EXPECT_EQ(client.NoteRetuning(key), 0.0);
        EXPECT_EQ(client.NoteRetuningPitch(key, 3), 0);
        EXPECT_NEAR(client.GetEqualTemperamentFrequency(key), EqualTemperament(key), 1e-9);
    }
    EXPECT_DOUBLE_EQ(client.GetEqualTemperamentFrequency(69), 440.0);
    EXPECT_DOUBLE_EQ(client.GetEqualTemperamentFrequency(57), 220.0);
}

TEST(TuningClient, PitchUnitConversionRoundsHalfAwayFromZero)
{
    struct Case
    {
        double semitones;
        int32_t units;
    };
    const Case cases[] = {
        { 0.0, 0 },     { 1.0, 341 },    { -1.0, -341 },  { 12.0, 4096 }, { -12.0, -4096 },   { 0.5, 171 },
        { -0.5, -171 }, { 0.001, 0 },    { -0.001, 0 },   { 0.002, 1 },   { -0.002, -1 },     { 0.0043, 1 },
        { 0.0044, 2 },  { -0.0043, -1 }, { -0.0044, -2 }, { 24.0, 8192 }, { -48.25, -16469 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TuningClient::RetuningToPitchUnits(c.semitones), c.units) << c.semitones;
}

TEST_F(TuningClientWithLibrary, RegistersOnConstructionAndDeregistersOnDestruction)
{
    {
        TuningClient first;
        EXPECT_EQ(mFake.registerCount(), 1);
        {
            TuningClient second;
            EXPECT_EQ(mFake.registerCount(), 2);
            EXPECT_EQ(mFake.deregisterCount(), 0);
        }
        EXPECT_EQ(mFake.deregisterCount(), 1);
    }
    EXPECT_EQ(mFake.deregisterCount(), 2);
}

TEST_F(TuningClientWithLibrary, RetuningFollowsTheMasterTable)
{
    struct Case
    {
        int key;
        double hz;
        double semitones;
        int32_t units;
    };
    const Case cases[] = {
        { 69, 440.0 * std::pow(2.0, 1.0 / 12.0), 1.0, 341 },
        { 60, EqualTemperament(60) * std::pow(2.0, -0.5 / 12.0), -0.5, -171 },
        { 0, EqualTemperament(0) * 2.0, 12.0, 4096 },
        { 127, EqualTemperament(127) / 4.0, -24.0, -8192 },
        { 64, EqualTemperament(64) * std::pow(2.0, 0.0044 / 12.0), 0.0044, 2 },
        { 65, EqualTemperament(65) * std::pow(2.0, -0.0043 / 12.0), -0.0043, -1 },
    };
    for (const Case& c : cases)
        mFake.setFrequency(-1, c.key, c.hz);

    TuningClient client;
    EXPECT_TRUE(client.HasMaster());
    for (const Case& c : cases)
    {
        EXPECT_NEAR(client.NoteRetuning(c.key), c.semitones, 1e-9) << "key " << c.key;
        EXPECT_EQ(client.NoteRetuningPitch(c.key), c.units) << "key " << c.key;
    }
    EXPECT_NEAR(client.NoteRetuning(70), 0.0, 1e-12); // untouched keys stay in tune

    // The same table without a master is ignored.
    mFake.setMaster(false);
    EXPECT_FALSE(client.HasMaster());
    EXPECT_EQ(client.NoteRetuning(69), 0.0);
}

TEST_F(TuningClientWithLibrary, ChannelTableOnlyWhenTheMasterTunesThatChannel)
{
    mFake.setFrequency(-1, 69, 440.0 * std::pow(2.0, 1.0 / 12.0)); // shared: +1
    mFake.setFrequency(3, 69, 440.0 * std::pow(2.0, -2.0 / 12.0)); // channel 3: -2
    mFake.setFrequency(4, 69, 880.0);                              // channel 4 table, not in use
    mFake.setMultiChannel(3, true);
    TuningClient client;

    struct Case
    {
        int channel;
        double semitones;
    };
    const Case cases[] = { { 3, -2.0 }, { -1, 1.0 }, { 4, 1.0 }, { 16, 1.0 }, { 0, 1.0 } };
    for (const Case& c : cases)
        EXPECT_NEAR(client.NoteRetuning(69, c.channel), c.semitones, 1e-9) << "channel " << c.channel;
}

TEST_F(TuningClientWithLibrary, NoteFiltering)
{
    mFake.setFiltered(-1, 61, true);
    mFake.setFiltered(2, 62, true);
    mFake.setMultiChannel(2, true);
    TuningClient client;

    EXPECT_TRUE(client.ShouldFilterNote(61));
    EXPECT_EQ(mFake.lastFilterChannel(), -1); // the engine asks for any channel
    EXPECT_FALSE(client.ShouldFilterNote(62));
    EXPECT_TRUE(client.ShouldFilterNote(62, 2));
    EXPECT_EQ(mFake.lastFilterChannel(), 2);
    EXPECT_FALSE(client.ShouldFilterNote(61, 2)); // channel 2 has its own filter
    EXPECT_FALSE(client.ShouldFilterNote(128));
    EXPECT_FALSE(client.ShouldFilterNote(-1));

    mFake.setMaster(false);
    EXPECT_FALSE(client.ShouldFilterNote(61));
}

TEST_F(TuningClientWithLibrary, BrokenTableEntriesGiveNoRetuning)
{
    mFake.setFrequency(-1, 10, 0.0);
    mFake.setFrequency(-1, 11, -440.0);
    mFake.setFrequency(-1, 12, NAN);
    mFake.setFrequency(-1, 13, INFINITY);
    TuningClient client;
    for (int key : { 10, 11, 12, 13 })
        EXPECT_EQ(client.NoteRetuningPitch(key), 0) << key;
    EXPECT_EQ(client.NoteRetuning(-1), 0.0);
    EXPECT_EQ(client.NoteRetuning(128), 0.0);
}

TEST_F(TuningClientWithLibrary, OpenLibraryKeepsAnOpenLibraryAndCloseFallsBack)
{
    mFake.setFrequency(-1, 69, 880.0);
    EXPECT_TRUE(TuningClient::OpenLibrary()); // already open: kept, not replaced
    {
        TuningClient client;
        EXPECT_NEAR(client.NoteRetuning(69), 12.0, 1e-9);
    }
    TuningClient::CloseLibrary();
    TuningClient::CloseLibrary(); // twice is harmless
    EXPECT_FALSE(TuningClient::IsLibraryOpen());
    {
        TuningClient client;
        EXPECT_FALSE(client.HasMaster());
        EXPECT_EQ(client.NoteRetuning(69), 0.0);
    }
    EXPECT_EQ(mFake.registerCount(), 1); // the second client saw no library
}

TEST(TuningClient, InstalledLocationIsIdempotent)
{
    EXPECT_STREQ(TuningClient::kLibraryPath, "/usr/local/lib/libMTS.so");
    TuningClient::CloseLibrary();
    const bool opened = TuningClient::OpenLibrary(); // false on machines without the library
    EXPECT_EQ(opened, TuningClient::IsLibraryOpen());
    EXPECT_EQ(TuningClient::OpenLibrary(), opened);
    TuningClient::CloseLibrary();
}

TEST(TuningClient, MissingSymbolsFallBack)
{
    FakeControls fake;
    ASSERT_NO_FATAL_FAILURE(fake.Open(FENMAR_FAKE_TUNING_PARTIAL_PATH));
    ASSERT_TRUE(TuningClient::OpenLibraryAt(FENMAR_FAKE_TUNING_PARTIAL_PATH));
    fake.setMaster(true);
    fake.setFrequency(-1, 69, 880.0);
    fake.setFrequency(5, 69, 220.0);
    fake.setMultiChannel(5, true);
    fake.setFiltered(-1, 40, true);
    {
        TuningClient client; // no registration functions: nothing to call
        EXPECT_TRUE(client.HasMaster());
        EXPECT_NEAR(client.NoteRetuning(69, 5), 12.0, 1e-9); // no multi-channel functions: shared table
        EXPECT_TRUE(client.ShouldFilterNote(40, 5));
        EXPECT_EQ(fake.lastFilterChannel(), 5);
    }
    EXPECT_EQ(fake.registerCount(), 0);
    EXPECT_EQ(fake.deregisterCount(), 0);
    TuningClient::CloseLibrary();
    fake.Close();
}
