#pragma once

namespace Halvorn::JuceHalvornLib
{

/**
 * The multi-part form of a new preset of an instrument, as the header-and-slot constructor of
 * PresetData builds it. Pure functions: any thread.
 */

/**
 * Number of parts that a multi-part preset of `instrumentId` holds: 2 for the host and two-part
 * instruments (1, 7, 50, 60), 12 for instrument 13, 10 for instrument 26 (always multi-part);
 * 0 for every other instrument, which has no multi-part form.
 */
unsigned GetMultiPartSlotCount(int instrumentId);

} // namespace Halvorn::JuceHalvornLib
