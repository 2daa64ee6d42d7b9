#include "SysexBankGenerator.h"

#include <fstream>
#include <stdexcept>

namespace Halvorn::Fenmar::Testing
{

namespace
{
uint8_t Draw(std::mt19937& random, int low, int high)
{
    return uint8_t(std::uniform_int_distribution<int>(low, high)(random));
}

void RandomOperator(std::mt19937& random, ClassicOperator& op)
{
    for (uint8_t& rate : op.mRates)
        rate = Draw(random, 0, 99);
    for (uint8_t& level : op.mLevels)
        level = Draw(random, 0, 99);
    op.mBreakPoint = Draw(random, 0, 99);
    op.mLeftDepth = Draw(random, 0, 99);
    op.mRightDepth = Draw(random, 0, 99);
    op.mLeftCurve = Draw(random, 0, 3);
    op.mRightCurve = Draw(random, 0, 3);
    op.mRateScaling = Draw(random, 0, 7);
    op.mAmpModSens = Draw(random, 0, 3);
    op.mVelocitySens = Draw(random, 0, 7);
    op.mOutputLevel = Draw(random, 0, 99);
    op.mOscMode = Draw(random, 0, 1);
    op.mCoarse = Draw(random, 0, 31);
    op.mFine = Draw(random, 0, 99);
    op.mDetune = Draw(random, 0, 14);
}
} // namespace

void SetName(ClassicVoice& voice, const std::string& name)
{
    if (name.size() > voice.mName.size())
        throw std::invalid_argument("a classic voice name has at most 10 characters");
    voice.mName.fill(' ');
    for (size_t i = 0; i < name.size(); ++i)
        voice.mName[i] = uint8_t(name[i]);
}

std::string PlainName(const ClassicVoice& voice)
{
    std::string name(voice.mName.begin(), voice.mName.end());
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

ClassicVoice RandomVoice(std::mt19937& random)
{
    ClassicVoice voice;
    for (ClassicOperator& op : voice.mOperators)
        RandomOperator(random, op);
    for (uint8_t& rate : voice.mPitchRates)
        rate = Draw(random, 0, 99);
    for (uint8_t& level : voice.mPitchLevels)
        level = Draw(random, 0, 99);
    voice.mAlgorithm = Draw(random, 0, 31);
    voice.mFeedback = Draw(random, 0, 7);
    voice.mOscKeySync = Draw(random, 0, 1);
    voice.mLfoSpeed = Draw(random, 0, 99);
    voice.mLfoDelay = Draw(random, 0, 99);
    voice.mLfoPitchDepth = Draw(random, 0, 99);
    voice.mLfoAmpDepth = Draw(random, 0, 99);
    voice.mLfoKeySync = Draw(random, 0, 1);
    voice.mLfoWave = Draw(random, 0, 5);
    voice.mPitchModSens = Draw(random, 0, 7);
    voice.mTranspose = Draw(random, 0, 48);

    static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-";
    const size_t length = Draw(random, 1, 10);
    std::string name;
    for (size_t i = 0; i < length; ++i)
    {
        const bool inner = i > 0 && i + 1 < length;
        name += (inner && Draw(random, 0, 5) == 0) ? ' ' : kLetters[Draw(random, 0, int(kLetters.size()) - 1)];
    }
    SetName(voice, name);
    return voice;
}

std::vector<ClassicVoice> RandomVoices(uint32_t seed, size_t count)
{
    std::mt19937 random(seed);
    std::vector<ClassicVoice> voices;
    for (size_t i = 0; i < count; ++i)
        voices.push_back(RandomVoice(random));
    return voices;
}

Bytes SingleVoiceData(const ClassicVoice& voice)
{
    Bytes bytes;
    // Operator 6 first, 21 bytes each.
    for (int n = 6; n >= 1; --n)
    {
        const ClassicOperator& op = voice.mOperators[size_t(n - 1)];
        bytes.insert(bytes.end(), op.mRates.begin(), op.mRates.end());
        bytes.insert(bytes.end(), op.mLevels.begin(), op.mLevels.end());
        bytes.insert(bytes.end(), { op.mBreakPoint, op.mLeftDepth, op.mRightDepth, op.mLeftCurve, op.mRightCurve,
                                    op.mRateScaling, op.mAmpModSens, op.mVelocitySens, op.mOutputLevel, op.mOscMode,
                                    op.mCoarse, op.mFine, op.mDetune });
    }
    bytes.insert(bytes.end(), voice.mPitchRates.begin(), voice.mPitchRates.end());
    bytes.insert(bytes.end(), voice.mPitchLevels.begin(), voice.mPitchLevels.end());
    bytes.insert(bytes.end(), { voice.mAlgorithm, voice.mFeedback, voice.mOscKeySync, voice.mLfoSpeed, voice.mLfoDelay,
                                voice.mLfoPitchDepth, voice.mLfoAmpDepth, voice.mLfoKeySync, voice.mLfoWave,
                                voice.mPitchModSens, voice.mTranspose });
    bytes.insert(bytes.end(), voice.mName.begin(), voice.mName.end());
    if (bytes.size() != kSingleVoiceSize)
        throw std::logic_error("single voice layout is not 155 bytes");
    return bytes;
}

Bytes PackVoice(const ClassicVoice& voice)
{
    Bytes bytes;
    for (int n = 6; n >= 1; --n)
    {
        const ClassicOperator& op = voice.mOperators[size_t(n - 1)];
        bytes.insert(bytes.end(), op.mRates.begin(), op.mRates.end());
        bytes.insert(bytes.end(), op.mLevels.begin(), op.mLevels.end());
        bytes.insert(bytes.end(), { op.mBreakPoint, op.mLeftDepth, op.mRightDepth });
        bytes.push_back(uint8_t((op.mLeftCurve & 3) | ((op.mRightCurve & 3) << 2)));
        bytes.push_back(uint8_t((op.mRateScaling & 7) | ((op.mDetune & 15) << 3)));
        bytes.push_back(uint8_t((op.mAmpModSens & 3) | ((op.mVelocitySens & 7) << 2)));
        bytes.push_back(op.mOutputLevel);
        bytes.push_back(uint8_t((op.mOscMode & 1) | ((op.mCoarse & 31) << 1)));
        bytes.push_back(op.mFine);
    }
    bytes.insert(bytes.end(), voice.mPitchRates.begin(), voice.mPitchRates.end());
    bytes.insert(bytes.end(), voice.mPitchLevels.begin(), voice.mPitchLevels.end());
    bytes.push_back(voice.mAlgorithm);
    bytes.push_back(uint8_t((voice.mFeedback & 7) | ((voice.mOscKeySync & 1) << 3)));
    bytes.insert(bytes.end(), { voice.mLfoSpeed, voice.mLfoDelay, voice.mLfoPitchDepth, voice.mLfoAmpDepth });
    bytes.push_back(uint8_t((voice.mLfoKeySync & 1) | ((voice.mLfoWave & 7) << 1) | ((voice.mPitchModSens & 7) << 4)));
    bytes.push_back(voice.mTranspose);
    bytes.insert(bytes.end(), voice.mName.begin(), voice.mName.end());
    if (bytes.size() != kPackedVoiceSize)
        throw std::logic_error("packed voice layout is not 128 bytes");
    return bytes;
}

uint8_t Checksum(const Bytes& data)
{
    unsigned sum = 0;
    for (uint8_t byte : data)
        sum += byte;
    return uint8_t((128 - (sum & 0x7F)) & 0x7F);
}

Bytes RawBank(const std::vector<ClassicVoice>& voices)
{
    if (voices.size() != kBankVoiceCount)
        throw std::invalid_argument("a bank holds 32 voices");
    Bytes bytes;
    for (const ClassicVoice& voice : voices)
    {
        const Bytes packed = PackVoice(voice);
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    return bytes;
}

Bytes RawSingles(const std::vector<ClassicVoice>& voices)
{
    if (voices.size() != kBankVoiceCount)
        throw std::invalid_argument("a raw singles file holds 32 voices");
    Bytes bytes;
    for (const ClassicVoice& voice : voices)
    {
        const Bytes single = SingleVoiceData(voice);
        bytes.insert(bytes.end(), single.begin(), single.end());
    }
    return bytes;
}

Bytes BankMessage(const std::vector<ClassicVoice>& voices, uint8_t channel)
{
    const Bytes data = RawBank(voices);
    Bytes bytes { 0xF0, 0x43, uint8_t(channel & 0x0F), 0x09, 0x20, 0x00 };
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(Checksum(data));
    bytes.push_back(0xF7);
    return bytes;
}

Bytes SingleVoiceMessage(const ClassicVoice& voice, uint8_t channel)
{
    const Bytes data = SingleVoiceData(voice);
    Bytes bytes { 0xF0, 0x43, uint8_t(channel & 0x0F), 0x00, 0x01, 0x1B };
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(Checksum(data));
    bytes.push_back(0xF7);
    return bytes;
}

Bytes Junk(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size)
    {
        const uint8_t byte = Draw(random, 0, 255);
        if (byte != 0xF0)
            bytes.push_back(byte);
    }
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> pieces)
{
    Bytes bytes;
    for (const Bytes& piece : pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

void WriteBinaryFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("could not write " + path);
}

} // namespace Halvorn::Fenmar::Testing
