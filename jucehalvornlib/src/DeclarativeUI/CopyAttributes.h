#pragma once

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class AttributesHolder;

/**
 * Copies attribute values from `source` to `target`, each through its own table: every entry of
 * the target's table without NotCopied whose name the source's table also holds with the same type
 * (all of them when both tables are the same) is read from the source and, unless the target
 * already holds an equal value, written to the target. Read-only entries are not looked at apart
 * from that: they are the constants, which are also not copied. The first exception of a getter or
 * setter stops the copy and reaches the caller; what was copied before stays. Message thread.
 */
void CopyAttributes(AttributesHolder& target, const AttributesHolder& source);

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
