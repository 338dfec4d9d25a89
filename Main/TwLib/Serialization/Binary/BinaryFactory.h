#pragma once
// Construction of the binary-form serializers for the factories.

#include <memory>

#include "TwLib/Serialization/Serializer.h"

namespace Tw {

class CMemoryStream;

// The stream is positioned after the 12-byte "bin1" header.  With ownsStream
// the reader deletes the stream.
ISerializationReader* CreateBinarySerializationReader(CMemoryStream* stream, bool ownsStream, bool lean,
                                                      bool withMapping);
// The stream already holds the 12-byte header.
ISerializationWriter* CreateBinarySerializationWriter(IStream* stream, bool lean, bool writeMemberDescriptions);
// buffer already holds the 12-byte header of the full binary form.
ISerializationWriter* CreateBinarySerializationWriterGZip(IStream* target, std::unique_ptr<CMemoryStream> buffer,
                                                          bool writeMemberDescriptions);

}  // namespace Tw
