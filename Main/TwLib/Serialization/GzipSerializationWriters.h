#pragma once
// Gzip-wrapped writers: the whole output is collected in a memory stream and
// written compressed (deflate level 1, gzip header) to the target in one
// write when the writer finishes.

#include <memory>

#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Xml/XmlSerializationWriter.h"

namespace Tw {

// Compresses the whole buffer and writes it to the target in one write;
// throws when the compression fails (nothing is written then).
void WriteGzipCompressed(IStream& target, const CMemoryStream& buffer);

class CXmlSerializationWriterGZip final : public CXmlSerializationWriter {
public:
    // buffer already holds the XML prolog.
    CXmlSerializationWriterGZip(IStream* target, std::unique_ptr<CMemoryStream> buffer);
    ~CXmlSerializationWriterGZip() override;

    void Finish() override;

private:
    std::unique_ptr<CMemoryStream> m_Buffer;
    IStream* m_Target;
    bool m_Finished = false;
    int m_UncaughtAtStart;
};

}  // namespace Tw
