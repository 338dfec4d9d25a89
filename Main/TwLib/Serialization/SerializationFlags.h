#pragma once
// Flags of member-table entries and serializer operations.

#include <cstdint>

namespace Tw {

enum ESerializationFlags : uint32_t {
    // Reading: a missing element, attribute or block is no error; ReadIntoObject
    // also accepts a stored class identifier that differs from the object's.
    SerializationFlagOptional = 0x01,
    // Writing XML: zero, false, an empty string or ID 0 is not written.
    SerializationFlagOmitDefault = 0x02,
    // Reading: a missing value is set to zero, false or empty.
    SerializationFlagResetIfMissing = 0x04,
    // Reading XML: an ID name must already be known to its ID manager.
    SerializationFlagIDMustExist = 0x08,
    // Reading XML: the values of a block are taken from the block's own element.
    SerializationFlagUseOwnElement = 0x10,
    // The collection has no element of its own; its items are the children of
    // the enclosing block.
    SerializationFlagNamelessCollection = 0x20,
    // The block is the base-class part of the enclosing block.
    SerializationFlagBaseClass = 0x40,
    // Set by the binary mapping reader on a stored member that has no
    // counterpart in the current table; never set in a table.
    SerializationFlagUnmatched = 0x80,
};

}  // namespace Tw
