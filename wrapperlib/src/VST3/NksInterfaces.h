#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

/**
 * The NKS interfaces the controller offers to NKS hosts and the host-side interface it asks the
 * host context for. The NKS kit itself is not available to this build, so they are declared here
 * with the operations our controller uses:
 * - the host-side id is the one NKS hosts answer to (bytes in memory order);
 * - the two plug-in-side ids are fixed placeholders of our own ("HlvnNKS1Plugin00" and
 *   "HlvnNKSMetadata0" as bytes) until the kit's ids can be taken over; they must not be reused
 *   for anything else.
 */
namespace nks
{

/** Host-side NKS interface: the plug-in sends its vendor messages through its first operation. */
class INKSHost : public Steinberg::FUnknown
{
public:
    /**
     * Sends one vendor message: `index` carries the direction/family in its upper 16 bits and the
     * code in its lower 16 bits; `size` bytes at `data`. Non-zero means the host took it.
     * Called from the message thread and the controller's parameter handling.
     */
    virtual Steinberg::int64 PLUGIN_API vendorMessage(Steinberg::int32 index, Steinberg::int64 size, void* data,
                                                      float option) = 0;

    static const Steinberg::FUID iid;
};

/** NKS requests of the host to the plug-in. */
class INKS1Plugin : public Steinberg::FUnknown
{
public:
    /** Answers one host request (index as above, `size` bytes at `data`); 1 when handled, else 0. Host thread. */
    virtual Steinberg::int32 PLUGIN_API vendorRequest(Steinberg::int32 index, Steinberg::int64 size, void* data) = 0;

    static const Steinberg::FUID iid;
};

/** NKS parameter-page metadata export. */
class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    /** Writes the encoded metadata into `stream` in one write; kResultOk or kResultFalse. Message thread. */
    virtual Steinberg::tresult PLUGIN_API getMetadata(Steinberg::IBStream* stream) = 0;

    static const Steinberg::FUID iid;
};

// On this platform INLINE_UID keeps each 32-bit word big-endian, so the bytes in memory are the
// digits as written: the host-side id is 66 CE 02 22 EF 12 48 67 A2 9B 88 E1 F6 56 5E 61.
DECLARE_CLASS_IID(INKSHost, 0x66CE0222, 0xEF124867, 0xA29B88E1, 0xF6565E61)
// Placeholders: "HlvnNKS1Plugin00" and "HlvnNKSMetadata0".
DECLARE_CLASS_IID(INKS1Plugin, 0x486C766E, 0x4E4B5331, 0x506C7567, 0x696E3030)
DECLARE_CLASS_IID(INKSMetadataPlugin, 0x486C766E, 0x4E4B534D, 0x65746164, 0x61746130)

} // namespace nks
