#pragma once
// The lean binary form: the "bin1" form without block and class-factory
// chunk headers (a block costs only its version word).  Collections and
// strings keep their headers; the member-description footer is written and
// read in the full form.

#include "TwLib/Serialization/Binary/BinarySerializationReader.h"
#include "TwLib/Serialization/Binary/BinarySerializationWriter.h"

namespace Tw {

class CBinaryLeanSerializationWriter final : public CBinarySerializationWriter {
public:
    CBinaryLeanSerializationWriter(IStream* stream, bool writeMemberDescriptions)
        : CBinarySerializationWriter(stream, writeMemberDescriptions) {
        m_LeanBody = true;
    }
};

class CBinaryLeanSerializationReader : public CBinarySerializationReader {
public:
    CBinaryLeanSerializationReader(CMemoryStream* stream, bool ownsStream)
        : CBinarySerializationReader(stream, ownsStream) {
        m_Lean = true;
    }
};

// A lean file whose stored layout has a member object or base-class part
// that the current class lacks cannot be skipped (no chunk size): reading it
// fails with an exception.
class CBinaryLeanSerializationReaderWithMapping final : public CBinaryLeanSerializationReader {
public:
    CBinaryLeanSerializationReaderWithMapping(CMemoryStream* stream, bool ownsStream)
        : CBinaryLeanSerializationReader(stream, ownsStream) {
        m_Mapping = true;
        ReadFooter();
    }
};

}  // namespace Tw
