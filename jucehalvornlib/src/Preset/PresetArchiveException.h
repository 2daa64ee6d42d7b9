#pragma once

#include <stdexcept>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * A preset archive that cannot be read or written: a header that is not an archive header, a
 * library version this reader does not know, a stream that failed or ended early, a token that is
 * not a number, a count or a length larger than what is left of the input.
 *
 * The texts are those that readers of these archives have always logged: "invalid signature",
 * "unsupported version", "input stream error", "output stream error".
 */
class PresetArchiveException : public std::runtime_error
{
public:
    enum Kind
    {
        kInvalidSignature,
        kUnsupportedVersion,
        kInputStreamError,
        kOutputStreamError,
    };

    explicit PresetArchiveException(Kind kind) : std::runtime_error(TextOf(kind)), mKind(kind) {}

    Kind GetKind() const { return mKind; }

private:
    static const char* TextOf(Kind kind)
    {
        switch (kind)
        {
        case kInvalidSignature:
            return "invalid signature";
        case kUnsupportedVersion:
            return "unsupported version";
        case kOutputStreamError:
            return "output stream error";
        case kInputStreamError:
        default:
            return "input stream error";
        }
    }

    Kind mKind;
};

} // namespace Halvorn::JuceHalvornLib
