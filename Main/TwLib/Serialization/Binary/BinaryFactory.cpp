/*
 * Picks the binary reader or writer class that fits the lean, mapping and compression choices and
 * returns it as a raw pointer that the caller owns.
 */
#include "TwLib/Serialization/Binary/BinaryFactory.h"

#include "TwLib/Serialization/Binary/BinaryLeanSerialization.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {

ISerializationReader* CreateBinarySerializationReader(CMemoryStream* stream, bool ownsStream, bool lean,
                                                      bool withMapping) {
    // A constructor that fails deletes an owned stream through the base.
    if (lean) {
        // The mapping variants read the member descriptions in their constructors, so the stream
        // must already stand behind the file header here.
        if (withMapping) return new CBinaryLeanSerializationReaderWithMapping(stream, ownsStream);
        return new CBinaryLeanSerializationReader(stream, ownsStream);
    }
    if (withMapping) return new CBinarySerializationReaderWithMapping(stream, ownsStream);
    return new CBinarySerializationReader(stream, ownsStream);
}

ISerializationWriter* CreateBinarySerializationWriter(IStream* stream, bool lean, bool writeMemberDescriptions) {
    if (lean) return new CBinaryLeanSerializationWriter(stream, writeMemberDescriptions);
    return new CBinarySerializationWriter(stream, writeMemberDescriptions);
}

ISerializationWriter* CreateBinarySerializationWriterGZip(IStream* target, std::unique_ptr<CMemoryStream> buffer,
                                                          bool writeMemberDescriptions) {
    // Moves the buffer into the writer, which leaves the caller's pointer empty. There is no lean
    // choice here, as the buffer holds the header of the full form.
    return new CBinarySerializationWriterGZip(target, std::move(buffer), writeMemberDescriptions);
}

}  // namespace Tw
