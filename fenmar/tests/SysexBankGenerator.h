#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace Halvorn::Fenmar::Testing
{

/**
 * The tests' own maker of classic six-operator voice files, written from the instrument's byte
 * layouts: voices with one value per field, their single-voice (155 bytes) and packed (128 bytes)
 * forms, bank and single-voice SysEx messages, raw files, junk. Independent of the product code.
 */
using Bytes = std::vector<uint8_t>;

constexpr size_t kSingleVoiceSize = 155;
constexpr size_t kPackedVoiceSize = 128;
constexpr size_t kBankVoiceCount = 32;
constexpr size_t kBankMessageSize = 6 + 32 * kPackedVoiceSize + 2; // 4104
constexpr size_t kSingleMessageSize = 6 + kSingleVoiceSize + 2;    // 163

/** One operator's fields, one value each (classic ranges in the comments). */
struct ClassicOperator
{
    std::array<uint8_t, 4> mRates {};  // 0..99
    std::array<uint8_t, 4> mLevels {}; // 0..99
    uint8_t mBreakPoint = 0;           // 0..99
    uint8_t mLeftDepth = 0;            // 0..99
    uint8_t mRightDepth = 0;           // 0..99
    uint8_t mLeftCurve = 0;            // 0..3
    uint8_t mRightCurve = 0;           // 0..3
    uint8_t mRateScaling = 0;          // 0..7
    uint8_t mAmpModSens = 0;           // 0..3
    uint8_t mVelocitySens = 0;         // 0..7
    uint8_t mOutputLevel = 0;          // 0..99
    uint8_t mOscMode = 0;              // 0 ratio, 1 fixed
    uint8_t mCoarse = 0;               // 0..31
    uint8_t mFine = 0;                 // 0..99
    uint8_t mDetune = 7;               // 0..14, 7 is centre
};

/** One voice; mOperators[0] is operator 1. */
struct ClassicVoice
{
    std::array<ClassicOperator, 6> mOperators {};
    std::array<uint8_t, 4> mPitchRates {};  // 0..99
    std::array<uint8_t, 4> mPitchLevels {}; // 0..99
    uint8_t mAlgorithm = 0;                 // 0..31
    uint8_t mFeedback = 0;                  // 0..7
    uint8_t mOscKeySync = 0;                // 0..1
    uint8_t mLfoSpeed = 0;                  // 0..99
    uint8_t mLfoDelay = 0;                  // 0..99
    uint8_t mLfoPitchDepth = 0;             // 0..99
    uint8_t mLfoAmpDepth = 0;               // 0..99
    uint8_t mLfoKeySync = 0;                // 0..1
    uint8_t mLfoWave = 0;                   // 0..5
    uint8_t mPitchModSens = 0;              // 0..7
    uint8_t mTranspose = 24;                // 0..48, 24 is no transposition
    std::array<uint8_t, 10> mName {};       // raw name bytes
};

/** Sets the name bytes: `name` (at most 10 characters) padded with spaces. */
void SetName(ClassicVoice& voice, const std::string& name);

/** The name as the generator wrote it, trailing spaces removed. */
std::string PlainName(const ClassicVoice& voice);

/**
 * A voice with every field random in its classic range and a random name of 1 to 10 characters
 * (letters, digits, inner spaces; no leading or trailing blank, no special character).
 */
ClassicVoice RandomVoice(std::mt19937& random);

/** `count` random voices from `seed` (the same seed gives the same voices). */
std::vector<ClassicVoice> RandomVoices(uint32_t seed, size_t count = kBankVoiceCount);

/** The single-voice form, one byte per field (155 bytes). */
Bytes SingleVoiceData(const ClassicVoice& voice);

/** The packed form a bank carries (128 bytes); fields are masked to their packed widths. */
Bytes PackVoice(const ClassicVoice& voice);

/** The classic checksum: the two's complement of the data bytes' sum, in 7 bits. */
uint8_t Checksum(const Bytes& data);

/** F0 43 0n 09 20 00, 32 packed voices, checksum, F7 (4104 bytes); `voices` must hold 32. */
Bytes BankMessage(const std::vector<ClassicVoice>& voices, uint8_t channel = 0);

/** F0 43 0n 00 01 1B, one single voice, checksum, F7 (163 bytes). */
Bytes SingleVoiceMessage(const ClassicVoice& voice, uint8_t channel = 0);

/** 32 packed voices back to back, no header (4096 bytes). */
Bytes RawBank(const std::vector<ClassicVoice>& voices);

/** 32 single voices back to back, no header (4960 bytes). */
Bytes RawSingles(const std::vector<ClassicVoice>& voices);

/** `size` random bytes from `seed`, never F0, so no message can start inside them. */
Bytes Junk(size_t size, uint32_t seed);

/** The pieces one after the other. */
Bytes Concat(std::initializer_list<Bytes> pieces);

/** Writes `bytes` to `path` (replacing it). */
void WriteBinaryFile(const std::string& path, const Bytes& bytes);

} // namespace Halvorn::Fenmar::Testing
